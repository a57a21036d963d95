/*
 * Implements the voice codec over one HiVoiceState. A reset picks the mode and whether the state
 * encodes or decodes, and creates a spandsp G.726 state for the G.726 modes. The frame calls
 * refuse a state of the wrong direction or with mode 0. Each frame is a 4-byte header (0x00, 0x01,
 * payload length in 16-bit words, 0x00), then G.711 bytes, a DVI4 block with its own predictor
 * header, or G.726 codes.
 */
#include "codecs/voice/hi_voice.h"

// telephony.h first: the other spandsp headers need its macros.
// clang-format off
#include <spandsp/telephony.h>
#include <spandsp/g726.h>
// clang-format on

#include "codecs/voice/g711.h"

namespace {

// The 16K mode uses 2 bits per sample and each later mode one more; the G.726 bit rate is 8000
// times this.
int G726BitsPerSample(int mode) { return mode - HI_VOICE_MODE_G726_16K + 2; }

bool IsG726(int mode) { return mode >= HI_VOICE_MODE_G726_16K && mode <= HI_VOICE_MODE_G726_40K; }

void FreeG726(HiVoiceState* s) {
  if (s->g726 != nullptr) g726_free(s->g726);
  s->g726 = nullptr;
}

int Reset(HiVoiceState* s, int mode, bool encoder) {
  if (s == nullptr) return -1;
  // Any earlier G.726 state is freed and the mode cleared first, so a rejected mode leaves an
  // empty state that the frame calls refuse.
  FreeG726(s);
  s->mode = 0;
  s->encoder = encoder;
  s->dvi = ImaAdpcmState{};
  if (mode < HI_VOICE_MODE_G711A || mode > HI_VOICE_MODE_G726_40K) return -1;
  if (IsG726(mode)) {
    s->g726 = g726_init(nullptr, 8000 * G726BitsPerSample(mode), G726_ENCODING_LINEAR,
                        G726_PACKING_RIGHT);
    if (s->g726 == nullptr) return -1;
  }
  s->mode = int16_t(mode);
  return 0;
}

// Payload bytes for `count` samples, or -1 when they do not fill whole words.
long PayloadBytes(int mode, long count) {
  long bits;
  if (mode == HI_VOICE_MODE_G711A || mode == HI_VOICE_MODE_G711U)
    bits = count * 8;
  else if (mode == HI_VOICE_MODE_DVI4)
    bits = 32 + count * 4;
  else
    bits = count * G726BitsPerSample(mode);
  // The header counts 16-bit words. For example, 160 DVI4 samples take 32 + 640 = 672 bits, which
  // is 84 bytes, while 161 samples at 3 bits make 483 bits and are refused.
  if (bits % 16 != 0) return -1;
  return bits / 8;
}

}  // namespace

HiVoiceState::~HiVoiceState() { FreeG726(this); }

int HI_VOICE_EncReset(HiVoiceState* state, int mode) { return Reset(state, mode, true); }
int HI_VOICE_DecReset(HiVoiceState* state, int mode) { return Reset(state, mode, false); }

int HI_VOICE_EncodeFrame(HiVoiceState* s, const int16_t* pcm, uint8_t* frame, int count) {
  if (s == nullptr || !s->encoder || s->mode == 0 || pcm == nullptr || frame == nullptr ||
      count <= 0)
    return -1;
  long bytes = PayloadBytes(s->mode, count);
  if (bytes < 0 || size_t(bytes) > kHiVoiceMaxPayloadBytes) return -1;
  uint8_t* payload = frame + kHiVoiceHeaderBytes;
  switch (s->mode) {
    case HI_VOICE_MODE_G711A:
      for (int i = 0; i < count; i++) payload[i] = AlawCompress(pcm[i]);
      break;
    case HI_VOICE_MODE_G711U:
      for (int i = 0; i < count; i++) payload[i] = UlawCompress(pcm[i]);
      break;
    case HI_VOICE_MODE_DVI4:
      // The predictor goes in big-endian, then the step index and a zero byte, so the decoder can
      // start the block from this header alone.
      payload[0] = uint8_t(uint16_t(s->dvi.predicted) >> 8);
      payload[1] = uint8_t(s->dvi.predicted);
      payload[2] = uint8_t(s->dvi.step_index);
      payload[3] = 0;
      ImaAdpcmEncode(&s->dvi, pcm, size_t(count), payload + 4);
      break;
    default:
      if (g726_encode(s->g726, payload, pcm, count) != bytes) return -1;
      break;
  }
  frame[0] = 0x00;
  frame[1] = 0x01;
  frame[2] = uint8_t(bytes / 2);
  frame[3] = 0x00;
  return 0;
}

int HI_VOICE_DecodeFrame(HiVoiceState* s, const uint8_t* frame, int16_t* out, int16_t* out_count) {
  if (s == nullptr || s->encoder || s->mode == 0 || frame == nullptr || out == nullptr ||
      out_count == nullptr)
    return -1;
  *out_count = 0;
  if (frame[0] != 0x00 || frame[1] != 0x01) return -1;
  const size_t bytes = 2 * size_t(frame[2]);
  const uint8_t* payload = frame + kHiVoiceHeaderBytes;
  size_t samples = 0;
  switch (s->mode) {
    case HI_VOICE_MODE_G711A:
      for (size_t i = 0; i < bytes; i++) out[i] = AlawExpand(payload[i]);
      samples = bytes;
      break;
    case HI_VOICE_MODE_G711U:
      for (size_t i = 0; i < bytes; i++) out[i] = UlawExpand(payload[i]);
      samples = bytes;
      break;
    case HI_VOICE_MODE_DVI4:
      // The step index must fall inside the 89-entry IMA step table.
      if (bytes < 4 || payload[2] > 88) return -1;
      s->dvi.predicted = int16_t((payload[0] << 8) | payload[1]);
      s->dvi.step_index = payload[2];
      samples = ImaAdpcmDecode(&s->dvi, payload + 4, bytes - 4, out);
      break;
    default: {
      // The G.726 state carries over between frames, unlike DVI4, which restarts from each block's
      // header.
      int n = g726_decode(s->g726, out, payload, int(bytes));
      if (n < 0) return -1;
      samples = size_t(n);
      break;
    }
  }
  *out_count = int16_t(samples);
  return 0;
}
