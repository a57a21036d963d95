/*
 * Reduces the parameter set readers to the coded size a decoder instance is made for.
 */
#include "media/decode/sps_reader.h"

#include "media/bitstream/sps.h"

namespace {

// Zero, or a side above kMaxSpsSide, fails even where the parser accepted it; the outputs are left
// untouched then.
bool Fits(uint32_t w, uint32_t h, int* width, int* height) {
  if (w == 0 || h == 0 || w > kMaxSpsSide || h > kMaxSpsSide) return false;
  *width = static_cast<int>(w);
  *height = static_cast<int>(h);
  return true;
}

}  // namespace

bool ReadH264SpsSize(const uint8_t* nal, size_t size, int* width, int* height) {
  H264SpsInfo info;
  return ParseH264Sps(nal, size, &info) && Fits(info.coded_width, info.coded_height, width, height);
}

bool ReadH265SpsSize(const uint8_t* nal, size_t size, int* width, int* height) {
  H265SpsInfo info;
  return ParseH265Sps(nal, size, &info) && Fits(info.coded_width, info.coded_height, width, height);
}
