# Sound output (the sound player) and talkback capture, over platform/sound.
list(APPEND PART_SOURCES
  sound/sound_player.cpp
  sound/audio_target_groups.cpp
  sound/talk_capture.cpp)
list(APPEND PART_DEPS zorvix_platform_sound zorvix_codecs)
