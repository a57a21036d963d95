// Reading what the MP4 sample entries need from the video stream itself:
// start codes of Annex B frames, the picture size and configuration values of
// H.264 and H.265 sequence parameter sets, and the size of a JPEG picture.
//
// Every reader takes untrusted bytes and returns false for anything it cannot
// make sense of; none allocates more than the input's size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The next start code (00 00 01, or 00 00 00 01) at or after `from`: its
// position and its length (3 or 4). False when there is none.
bool FindStartCode(const uint8_t* data, size_t size, size_t from, size_t* at, size_t* length);

// The NAL unit bytes without the 03 of every 00 00 03 emulation-prevention pattern.
std::vector<uint8_t> RemoveEmulationPrevention(const uint8_t* nal, size_t size);

struct H264SpsInfo {
  uint32_t coded_width = 0, coded_height = 0;  // whole macroblocks
  uint32_t width = 0, height = 0;              // after the cropping rectangle
};

// `nal` starts with the NAL header byte (type 7), emulation prevention still in.
bool ReadH264Sps(const uint8_t* nal, size_t size, H264SpsInfo* info);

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

// `nal` starts with the 2-byte NAL header (type 33), emulation prevention still in.
bool ReadH265Sps(const uint8_t* nal, size_t size, H265SpsInfo* info);

// Width and height from the first SOF0 marker (0xFF 0xC0) of a JPEG picture.
bool ReadJpegSize(const uint8_t* data, size_t size, uint32_t* width, uint32_t* height);
