// Shared by the conversion files only.
#pragma once

#include <cstdint>

#include "media/vout/yuv_convert.h"
#include "media/vout/yuv_tables.h"

namespace yuv_internal {

// The fast path computes trunc(k * c) for chroma c in -128..127 as
// sign(c) * ((|c| * K) >> 24) with one 32-bit multiply. K is searched at
// compile time so that the result equals the table entry for every c.
constexpr int kFixedShift = 24;

constexpr int64_t FixedTrunc(int64_t k_fixed, int c) {
  const int64_t a = c < 0 ? -c : c;
  const int64_t t = (a * k_fixed) >> kFixedShift;
  return c < 0 ? -t : t;
}

constexpr bool FixedMatches(double k, int64_t k_fixed) {
  for (int c = -128; c <= 127; ++c) {
    if (128 * k_fixed >= (int64_t{1} << 32)) return false;  // must fit 32-bit lanes
    if (FixedTrunc(k_fixed, c) != static_cast<int64_t>(static_cast<int>(k * c))) return false;
  }
  return true;
}

constexpr uint32_t FindFixed(double k) {
  const int64_t guess = static_cast<int64_t>(k * (int64_t{1} << kFixedShift));
  for (int64_t d = 0; d < 64; ++d)
    if (FixedMatches(k, guess + d)) return static_cast<uint32_t>(guess + d);
  return 0;
}

constexpr uint32_t kFixedCbToBlue = FindFixed(kCbToBlue);
constexpr uint32_t kFixedCbToGreen = FindFixed(kCbToGreen);
constexpr uint32_t kFixedCrToGreen = FindFixed(kCrToGreen);
constexpr uint32_t kFixedCrToRed = FindFixed(kCrToRed);
static_assert(kFixedCbToBlue && kFixedCbToGreen && kFixedCrToGreen && kFixedCrToRed,
              "a fixed-point factor equal to the truncated tables exists for every coefficient");

// AVX2 kernels: convert columns [0, width & ~31) of one row pair; `y1`/`d1`
// null for a lone last row. Return the first column left to the caller.
int Rgb32RowsAvx2(const uint8_t* y0, const uint8_t* y1, const uint8_t* u, const uint8_t* v,
                  uint8_t* d0, uint8_t* d1, int width);
int Rgb565RowsAvx2(const uint8_t* y0, const uint8_t* y1, const uint8_t* u, const uint8_t* v,
                   uint8_t* d0, uint8_t* d1, int width);

}  // namespace yuv_internal
