# The render sink CAvRender, and the surface renderer the platform presenters
# build on.
list(APPEND PART_SOURCES
  render/surface_render.cpp
  render/av_render.cpp)
list(APPEND PART_DEPS zorvix_platform)
