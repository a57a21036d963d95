// A decoded 8-bit YUV 4:2:0 picture as the decoders hand it out.
#pragma once

#include <cstdint>

// The planes belong to the codec library: they stay valid only until the next
// decode call on the same decoder. A holder that needs them longer copies them.
// Each chroma plane has (width + 1) / 2 by (height + 1) / 2 samples.
struct DecodedPicture {
  int32_t valid = 0;  // 1 when the fields below hold a picture
  const uint8_t* y = nullptr;
  const uint8_t* u = nullptr;  // Cb
  const uint8_t* v = nullptr;  // Cr
  int32_t width = 0;
  int32_t height = 0;
  int32_t luma_stride = 0;
  int32_t chroma_stride = 0;  // both chroma planes
};
