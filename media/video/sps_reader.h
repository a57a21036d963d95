// Picture sizes from H.264 and H.265 sequence parameter sets, read without a
// decoder so that a codec instance can be created for the right size.
#pragma once

#include <cstddef>
#include <cstdint>

// Largest side either reader accepts; anything larger is treated as unreadable.
constexpr int kMaxSpsSide = 8192;

// Size of the Annex B start code at `data` (4 for 00 00 00 01, 3 for 00 00 01),
// or 0 when the buffer does not begin with one.
size_t StartCodeLength(const uint8_t* data, size_t size);

// Offset of the next start code at or after `from` (pointing at its first zero,
// so a 4-byte code is found whole), or `size` when there is none.
size_t FindStartCode(const uint8_t* data, size_t size, size_t from);

// Length of the NAL unit that begins at `nal` (its header byte, after the start
// code): up to the next start code or the end of the buffer.
size_t NalUnitLength(const uint8_t* nal, size_t size);

// H.264: `nal` is the unit from its header byte on. The size is in whole
// macroblocks (cropping is ignored): 1920 x 1080 reads as 1920 x 1088. Scaling
// lists are skipped, interlaced streams count both fields. False when the unit
// ends early or the size is out of range.
bool ReadH264SpsSize(const uint8_t* nal, size_t size, int* width, int* height);

// H.265: `nal` is the unit from its 2-byte header on. The size is
// pic_width/height_in_luma_samples (1920 x 1080 reads as 1920 x 1080).
bool ReadH265SpsSize(const uint8_t* nal, size_t size, int* width, int* height);
