/*
 * Decodes and encodes 4-bit IMA ADPCM, carrying the predictor and step index in an ImaAdpcmState
 * from call to call. Both directions update the state through Step, so an encoder and a decoder
 * that start from the same state keep the same prediction. Each byte holds two samples, with the
 * first in the high nibble.
 */
#include "codecs/voice/ima_adpcm.h"

#include <algorithm>
#include <cstdlib>

const int16_t kImaStepTable[89] = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,   21,    23,
    25,    28,    31,    34,    37,    41,    45,    50,    55,    60,    66,   73,    80,
    88,    97,    107,   118,   130,   143,   157,   173,   190,   209,   230,  253,   279,
    307,   337,   371,   408,   449,   494,   544,   598,   658,   724,   796,  876,   963,
    1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,  2272,  2499,  2749, 3024,  3327,
    3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,  9493, 10442, 11487,
    12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};

const int8_t kImaIndexTable[16] = {-1, -1, -1, -1, 2, 4, 6, 8, -1, -1, -1, -1, 2, 4, 6, 8};

namespace {

// One nibble: diff = step x (nibble & 7) / 4 + step / 8, subtracted when bit 3
// is set; the prediction and the index are kept in range.
int16_t Step(ImaAdpcmState* s, int nibble) {
  int step = kImaStepTable[s->step_index];
  // For example, with step 16 and nibble 0b1011 (sign bit set, magnitude 3), diff = 16*3/4 + 16/8
  // = 12 + 2 = 14, so the prediction drops by 14.
  int diff = step * (nibble & 7) / 4 + step / 8;
  s->predicted += (nibble & 8) ? -diff : diff;
  s->predicted = std::clamp(s->predicted, int32_t(-32768), int32_t(32767));
  s->step_index = std::clamp(s->step_index + kImaIndexTable[nibble & 15], 0, 88);
  return int16_t(s->predicted);
}

int EncodeOne(ImaAdpcmState* s, int16_t sample) {
  int step = kImaStepTable[s->step_index];
  int delta = sample - s->predicted;
  int sign = delta < 0 ? 8 : 0;
  // The magnitude is |delta| scaled by 4/step and capped at 7. For example, delta -10 with step 16
  // gives 40/16 = 2, so the nibble is 8|2 = 10.
  int code = std::min(7, std::abs(delta) * 4 / step);
  int nibble = sign | code;
  Step(s, nibble);  // the encoder follows the decoder's prediction
  return nibble;
}

}  // namespace

size_t ImaAdpcmDecode(ImaAdpcmState* state, const uint8_t* data, size_t size, int16_t* out) {
  for (size_t i = 0; i < size; i++) {
    out[2 * i] = Step(state, data[i] >> 4);
    out[2 * i + 1] = Step(state, data[i] & 0x0F);
  }
  return 2 * size;
}

size_t ImaAdpcmEncode(ImaAdpcmState* state, const int16_t* samples, size_t count, uint8_t* out) {
  size_t bytes = 0;
  for (size_t i = 0; i < count; i += 2) {
    int high = EncodeOne(state, samples[i]);
    // With an odd count, the last low nibble is written as 0 without stepping the state for it.
    int low = i + 1 < count ? EncodeOne(state, samples[i + 1]) : 0;
    out[bytes++] = uint8_t((high << 4) | low);
  }
  return bytes;
}
