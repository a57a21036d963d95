# The frame dispatchers in front of the render sink.
list(APPEND PART_SOURCES dispatch/frame_dispatch.cpp)
