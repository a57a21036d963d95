// The 16-byte header in front of every media frame on channels 1 to 5.
// Little-endian on the wire.
//
//   0  codec id (wire numbering below); 0 marks a control frame
//   1  bit 0: lens of a playback frame (0 first, 1 second)
//   2  video: non-zero marks a key frame; control frames: uint16 kind at 2-3
//   4  unused, 0
//   8  payload length (uint32)
//  12  time stamp (uint32): milliseconds; seconds since 1970 in control frames
#pragma once

#include <cstdint>
#include <cstring>

#include "codecs/media_codec.h"

// Codec ids on the wire.
enum WireCodec : uint8_t {
  WIRE_CODEC_CONTROL = 0,
  WIRE_CODEC_H264 = 78,
  WIRE_CODEC_JPEG = 79,
  WIRE_CODEC_H265 = 80,
  WIRE_CODEC_AAC = 134,  // 134 to 136 are all AAC
  WIRE_CODEC_AAC_2 = 135,
  WIRE_CODEC_AAC_3 = 136,
  WIRE_CODEC_G711U = 137,
  WIRE_CODEC_G711A = 138,  // also what talkback frames carry
  WIRE_CODEC_ADPCM = 139,
  WIRE_CODEC_VOICE_52 = 140,
  WIRE_CODEC_VOICE_55 = 143,
};

struct FrameHeader {
  uint8_t codec;
  uint8_t lens;
  uint8_t flags;
  uint8_t reserved;
  uint32_t unused;
  uint32_t length;
  uint32_t timestamp;
};
static_assert(sizeof(FrameHeader) == 16);

inline constexpr size_t kFrameHeaderSize = 16;

// The control kind of a control frame (bytes 2-3).
inline uint16_t ControlKind(const FrameHeader& h) {
  return static_cast<uint16_t>(h.flags | (h.reserved << 8));
}

// Audio frames take the whole 16-bit value at offset 0 as the codec id.
inline uint16_t AudioCodecId(const FrameHeader& h) {
  return static_cast<uint16_t>(h.codec | (h.lens << 8));
}

// Wire bytes <-> header. The host is little-endian like the wire (x86-64, ARM64).
inline FrameHeader ParseFrameHeader(const uint8_t* bytes) {
  FrameHeader h;
  memcpy(&h, bytes, sizeof h);
  return h;
}

inline void WriteFrameHeader(const FrameHeader& h, uint8_t* bytes) { memcpy(bytes, &h, sizeof h); }

// The codec byte of a media frame header to a media codec; CODEC_NONE (the
// frame is dropped) for every value not in the table.
constexpr uint32_t MediaCodecFromWire(uint32_t wire) {
  switch (wire) {
    case WIRE_CODEC_H264:
      return CODEC_H264;
    case WIRE_CODEC_JPEG:
      return CODEC_JPEG;
    case WIRE_CODEC_H265:
      return CODEC_H265;
    case WIRE_CODEC_AAC:
    case WIRE_CODEC_AAC_2:
    case WIRE_CODEC_AAC_3:
      return CODEC_AAC;
    case WIRE_CODEC_G711U:
      return CODEC_G711U;
    case WIRE_CODEC_G711A:
      return CODEC_G711A;
    case WIRE_CODEC_ADPCM:
      return CODEC_IMA_ADPCM;
    case WIRE_CODEC_VOICE_52:
      return CODEC_AUDIO_52;
    case WIRE_CODEC_VOICE_55:
      return CODEC_VOICE_MODE4;
    default:
      return CODEC_NONE;
  }
}
