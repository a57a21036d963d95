// Picture sizes from H.264 and H.265 sequence parameter sets, read without a
// decoder so that a codec instance can be created for the right size.
#pragma once

#include <cstddef>
#include <cstdint>

#include "media/bitstream/annexb.h"

// Largest side a decoder instance is made for; anything larger is refused.
constexpr int kMaxSpsSide = 8192;

// H.264: `nal` is the unit from its header byte on. The size is in whole
// macroblocks (cropping is ignored): 1920 x 1080 reads as 1920 x 1088. Scaling
// lists are skipped, interlaced streams count both fields. False when the unit
// ends early or the size is out of range.
bool ReadH264SpsSize(const uint8_t* nal, size_t size, int* width, int* height);

// H.265: `nal` is the unit from its 2-byte header on. The size is
// pic_width/height_in_luma_samples (1920 x 1080 reads as 1920 x 1080).
bool ReadH265SpsSize(const uint8_t* nal, size_t size, int* width, int* height);
