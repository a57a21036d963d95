// The colour tables of the YUV to RGB conversion (BT.601 full-range
// coefficients, products truncated toward zero), built once per process.
#pragma once

#include <cstdint>

struct YuvTables {
  // Indexed by an 8-bit chroma sample s, for c = s - 128.
  int32_t cb_to_blue[256];   // (int)(1.772 * c)
  int32_t cb_to_green[256];  // (int)(0.34414 * c)
  int32_t cr_to_green[256];  // (int)(0.71414 * c)
  int32_t cr_to_red[256];    // (int)(1.402 * c)
  // RGB565 parts indexed by v + 256 for v from -256 to 511: 0 below 0, the
  // channel's top bits in place for 0..255, the channel's full mask above.
  uint32_t red565[768];
  uint32_t green565[768];
  uint32_t blue565[768];
};

// The coefficients, shared with the fast path's arithmetic.
constexpr double kCbToBlue = 1.772;
constexpr double kCbToGreen = 0.34414;
constexpr double kCrToGreen = 0.71414;
constexpr double kCrToRed = 1.402;

const YuvTables& GetYuvTables();
