# Video decoding: one decoder per lens through the codec call interface.
list(APPEND PART_SOURCES
  decode/codec_lock.cpp
  decode/sps_reader.cpp
  decode/video_decoder.cpp
  decode/video_dec_ddraw.cpp)
list(APPEND PART_DEPS zorvix_codecs)
