# The simulated cameras' media: the test picture, pre-encoded clips and
# sound, pacing, SD playback and the talkback the cameras hear.
pkg_check_modules(SIM_AV REQUIRED IMPORTED_TARGET libavcodec libavutil)
list(APPEND PART_SOURCES
  media/bitmap_font.cpp media/test_picture.cpp media/clip_encoder.cpp media/clip_cache.cpp
  media/frame_pacer.cpp media/sound_clip.cpp media/sd_player.cpp media/talkback_store.cpp)
list(APPEND PART_DEPS PkgConfig::SIM_AV zorvix_platform zorvix_codecs)
