// IMA ADPCM, 4 bits per sample, two samples per byte with the first in the
// high nibble; the media codec 53 of the cameras (no block headers: the
// state carries on from frame to frame).
#pragma once

#include <cstddef>
#include <cstdint>

struct ImaAdpcmState {
  int32_t predicted = 0;   // last predicted sample
  int32_t step_index = 0;  // 0 to 88
};

extern const int16_t kImaStepTable[89];
extern const int8_t kImaIndexTable[16];

// Decodes `size` bytes into 2 x size samples; returns the sample count.
size_t ImaAdpcmDecode(ImaAdpcmState* state, const uint8_t* data, size_t size, int16_t* out);

// Encodes `count` samples into (count + 1) / 2 bytes; returns the byte count.
// An odd last sample fills a high nibble; the low one is 0.
size_t ImaAdpcmEncode(ImaAdpcmState* state, const int16_t* samples, size_t count, uint8_t* out);
