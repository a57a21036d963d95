# The render sink every stream ends in: CAvRender over the recording base
# CAvRecorder, the lens views and the event target it posts to.
list(APPEND PART_SOURCES
  sink/av_recorder.cpp
  sink/av_render.cpp)
