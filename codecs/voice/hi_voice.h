// The voice codec library: the cameras' speech codecs behind four calls.
//
// A voice codec frame is a 4-byte header followed by the payload. Header
// bytes: 0x00, 0x01, the payload length in 16-bit words, 0x00.
//
// Modes and their payloads for n samples:
//   1 G.711 A-law          n bytes
//   2 G.711 µ-law          n bytes
//   3 DVI4 ADPCM           4 bytes of state (predicted sample, big-endian;
//                          step index; 0), then n / 2 bytes, first sample in
//                          the high nibble (the block format of RFC 3551)
//   4-7 G.726 at 16, 24, 32, 40 kbit/s: n x 2, 3, 4, 5 bits, codes packed
//                          from the least significant bit (RFC 3551), spandsp
// Every call returns 0 on success and -1 on failure.
#pragma once

#include <cstddef>
#include <cstdint>

#include "codecs/voice/ima_adpcm.h"

struct g726_state_s;

enum : int {
  HI_VOICE_MODE_G711A = 1,
  HI_VOICE_MODE_G711U = 2,
  HI_VOICE_MODE_DVI4 = 3,
  HI_VOICE_MODE_G726_16K = 4,
  HI_VOICE_MODE_G726_24K = 5,
  HI_VOICE_MODE_G726_32K = 6,
  HI_VOICE_MODE_G726_40K = 7,
};

constexpr size_t kHiVoiceHeaderBytes = 4;
// The header counts 16-bit words in one byte.
constexpr size_t kHiVoiceMaxPayloadBytes = 2 * 255;
constexpr size_t kHiVoiceMaxFrameBytes = kHiVoiceHeaderBytes + kHiVoiceMaxPayloadBytes;
// The most samples one frame decodes to (G.726 at 16 kbit/s: 4 per byte).
constexpr size_t kHiVoiceMaxSamples = 4 * kHiVoiceMaxPayloadBytes;

// One encoder or decoder. Starts empty (mode 0: every call but a reset fails).
struct HiVoiceState {
  int16_t mode = 0;  // first field: the library mode
  bool encoder = false;
  ImaAdpcmState dvi;
  g726_state_s* g726 = nullptr;  // modes 4 to 7

  HiVoiceState() = default;
  ~HiVoiceState();
  HiVoiceState(const HiVoiceState&) = delete;
  HiVoiceState& operator=(const HiVoiceState&) = delete;
};

int HI_VOICE_EncReset(HiVoiceState* state, int mode);
int HI_VOICE_DecReset(HiVoiceState* state, int mode);

// Encodes `count` samples into a frame (header and payload) at `frame`,
// which holds kHiVoiceMaxFrameBytes. `count` must give a whole, even number
// of payload bytes (talkback passes 160).
int HI_VOICE_EncodeFrame(HiVoiceState* state, const int16_t* pcm, uint8_t* frame, int count);

// Decodes one frame (header and payload) into `out`, which holds
// kHiVoiceMaxSamples; the sample count goes to `out_count`.
int HI_VOICE_DecodeFrame(HiVoiceState* state, const uint8_t* frame, int16_t* out,
                         int16_t* out_count);
