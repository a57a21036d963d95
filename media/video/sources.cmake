# Video decoding, renderer geometry and colour conversion.
list(APPEND PART_SOURCES
  video/codec_lock.cpp
  video/sps_reader.cpp
  video/video_decoder.cpp
  video/video_dec_ddraw.cpp
  video/render_geometry.cpp
  video/video_render_base.cpp
  video/yuv_tables.cpp
  video/yuv_convert.cpp
  video/yuv_convert_avx2.cpp)
list(APPEND PART_DEPS zorvix_codecs)
