// Sequence parameter sets of H.264 and H.265, read without a decoder: the
// coded size (for creating a codec instance of the right size), the displayed
// size after cropping (for what a recording announces), and what an "hvcC"
// box needs. Every reader takes untrusted bytes, reads within the NAL unit
// only (emulation prevention removed on the way) and returns false for
// anything it cannot make sense of.
#pragma once

#include <cstddef>
#include <cstdint>

// Largest side either reader accepts; larger is taken as a broken set.
inline constexpr uint32_t kMaxSpsPictureSide = 16384;

struct H264SpsInfo {
  uint32_t profile_idc = 0;
  uint32_t coded_width = 0, coded_height = 0;  // whole macroblocks, both fields when interlaced
  uint32_t width = 0, height = 0;              // after the cropping rectangle
};

// `nal` starts with the NAL header byte; the type is not checked.
bool ParseH264Sps(const uint8_t* nal, size_t size, H264SpsInfo* info);

struct H265SpsInfo {
  uint32_t coded_width = 0, coded_height = 0;  // pic_width/height_in_luma_samples
  uint32_t width = 0, height = 0;              // after the conformance window
  uint8_t chroma_format_idc = 1;
  uint8_t bit_depth_luma_minus8 = 0;
  uint8_t bit_depth_chroma_minus8 = 0;
  uint8_t temporal_layers = 1;  // sps_max_sub_layers_minus1 + 1
  uint8_t temporal_id_nesting = 0;
  uint8_t profile_tier_level[12] = {};  // general_profile_space .. general_level_idc
};

// `nal` starts with the 2-byte NAL header; the type is not checked.
bool ParseH265Sps(const uint8_t* nal, size_t size, H265SpsInfo* info);
