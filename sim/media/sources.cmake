# The simulated cameras' media: the test picture, pre-encoded clips, pacing.
pkg_check_modules(SIM_AV REQUIRED IMPORTED_TARGET libavcodec libavutil)
list(APPEND PART_SOURCES
  media/bitmap_font.cpp media/test_picture.cpp media/clip_encoder.cpp media/clip_cache.cpp
  media/frame_pacer.cpp)
list(APPEND PART_DEPS PkgConfig::SIM_AV zorvix_platform)
