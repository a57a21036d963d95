# Video output without a toolkit: the renderer base and its geometry, the
# colour conversion, and the surface renderer the platform presenters build on.
list(APPEND PART_SOURCES
  vout/render_geometry.cpp
  vout/video_render_base.cpp
  vout/yuv_tables.cpp
  vout/yuv_convert.cpp
  vout/yuv_convert_avx2.cpp
  vout/surface_render.cpp)
list(APPEND PART_DEPS zorvix_platform)
