// The program's media codec numbers (the low 16 bits of a frame type), shared
// by the codecs and the media pipeline above them.
#pragma once

#include <cstdint>

// Media codec identifiers (32-bit; the low 16 bits of a frame type).

enum MediaCodec : uint32_t {
  CODEC_NONE = 0,
  CODEC_H264 = 1,          // video, Annex B
  CODEC_G711A = 2,         // audio, G.711 A-law; also the talkback codec
  CODEC_JPEG = 12,         // video, JPEG pictures (recorded, not decoded)
  CODEC_H265 = 13,         // video, Annex B
  CODEC_G711U = 51,        // audio, G.711 µ-law
  CODEC_AUDIO_52 = 52,     // accepted as audio; neither played nor recorded
  CODEC_IMA_ADPCM = 53,    // audio, IMA ADPCM, 4 bits per sample
  CODEC_VOICE_MODE3 = 54,  // audio, voice codec mode 3 (DVI4 ADPCM)
  CODEC_VOICE_MODE4 = 55,  // audio, voice codec mode 4 (G.726 16 kbit/s)
  CODEC_VOICE_MODE5 = 56,  // audio, voice codec mode 5 (G.726 24 kbit/s)
  CODEC_VOICE_MODE6 = 57,  // audio, voice codec mode 6 (G.726 32 kbit/s)
  CODEC_VOICE_MODE7 = 58,  // audio, voice codec mode 7 (G.726 40 kbit/s)
  CODEC_AAC = 59,          // audio, AAC LC
};

// Video: 1, or 3 to 13.
constexpr bool IsVideoCodec(uint32_t codec) {
  return codec == CODEC_H264 || (codec >= 3 && codec <= 13);
}

// Audio as the dispatchers see it: 2, or 51 to 61.
constexpr bool IsAudioCodec(uint32_t codec) {
  return codec == CODEC_G711A || (codec >= 51 && codec <= 61);
}

// Audio as the render sink's sound branch takes it: 2, or 51 to 59.
constexpr bool IsSinkAudioCodec(uint32_t codec) {
  return codec == CODEC_G711A || (codec >= 51 && codec <= 59);
}
