# The H.264 and H.265 decoder libraries, over FFmpeg's libavcodec.
pkg_check_modules(ZORVIX_VIDEO_AV REQUIRED IMPORTED_TARGET libavcodec libavutil)
list(APPEND PART_SOURCES
  video/av_video_decoder.cpp
  video/h264_dec.cpp
  video/h265_dec.cpp)
list(APPEND PART_DEPS PkgConfig::ZORVIX_VIDEO_AV)
