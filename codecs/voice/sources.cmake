# The voice codec library (HI_VOICE_*: G.711, DVI4, G.726 through spandsp),
# IMA ADPCM, AAC through FAAD2, and the audio codec object over them.
pkg_check_modules(VOICE_SPANDSP REQUIRED IMPORTED_TARGET spandsp)
find_library(VOICE_FAAD_LIB faad REQUIRED)
list(APPEND PART_SOURCES
  voice/g711.cpp
  voice/ima_adpcm.cpp
  voice/hi_voice.cpp
  voice/aac_decoder.cpp
  voice/audio_codec.cpp)
list(APPEND PART_DEPS PkgConfig::VOICE_SPANDSP ${VOICE_FAAD_LIB})
