#include "media/mp4/param_sets.h"

#include <cstring>

#include "media/mp4/bit_reader.h"
#include "media/mp4/byte_table.h"

namespace {

// Pictures larger than this are taken as a broken parameter set.
constexpr uint32_t kMaxPictureSide = 16384;

bool PlausibleSize(uint32_t w, uint32_t h) {
  return w > 0 && h > 0 && w <= kMaxPictureSide && h <= kMaxPictureSide;
}

bool IsHighProfile(uint32_t profile_idc) {
  switch (profile_idc) {
    case 100: case 110: case 122: case 244: case 44: case 83: case 86: case 118:
    case 128: case 138: case 139: case 134: case 135:
      return true;
    default:
      return false;
  }
}

void SkipScalingList(BitReader& br, int size) {
  int last = 8, next = 8;
  for (int j = 0; j < size && br.ok(); j++) {
    if (next != 0) next = (last + br.Se() + 256) % 256;
    last = next == 0 ? last : next;
  }
}

}  // namespace

bool FindStartCode(const uint8_t* data, size_t size, size_t from, size_t* at, size_t* length) {
  for (size_t i = from; i + 3 <= size; i++) {
    if (data[i + 2] > 1) {
      i += 2;  // none of the next two positions can start 00 00 01
      continue;
    }
    if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1) {
      if (i > from && data[i - 1] == 0) {
        *at = i - 1;
        *length = 4;
      } else {
        *at = i;
        *length = 3;
      }
      return true;
    }
  }
  return false;
}

std::vector<uint8_t> RemoveEmulationPrevention(const uint8_t* nal, size_t size) {
  std::vector<uint8_t> out;
  out.reserve(size);
  int zeros = 0;
  for (size_t i = 0; i < size; i++) {
    if (zeros >= 2 && nal[i] == 3) {
      zeros = 0;
      continue;
    }
    zeros = nal[i] == 0 ? zeros + 1 : 0;
    out.push_back(nal[i]);
  }
  return out;
}

bool ReadH264Sps(const uint8_t* nal, size_t size, H264SpsInfo* info) {
  if (size < 4 || (nal[0] & 0x1F) != 7) return false;
  std::vector<uint8_t> rbsp = RemoveEmulationPrevention(nal + 1, size - 1);
  BitReader br(rbsp.data(), rbsp.size());
  uint32_t profile_idc = br.Bits(8);
  br.Skip(16);  // constraint flags, level_idc
  br.Ue();      // seq_parameter_set_id
  uint32_t chroma_format_idc = 1;
  bool separate_colour_plane = false;
  if (IsHighProfile(profile_idc)) {
    chroma_format_idc = br.Ue();
    if (chroma_format_idc > 3) return false;
    if (chroma_format_idc == 3) separate_colour_plane = br.Bit();
    br.Ue();      // bit_depth_luma_minus8
    br.Ue();      // bit_depth_chroma_minus8
    br.Bit();     // qpprime_y_zero_transform_bypass_flag
    if (br.Bit()) {  // seq_scaling_matrix_present_flag
      int lists = chroma_format_idc != 3 ? 8 : 12;
      for (int i = 0; i < lists && br.ok(); i++) {
        if (br.Bit()) SkipScalingList(br, i < 6 ? 16 : 64);
      }
    }
  }
  br.Ue();  // log2_max_frame_num_minus4
  uint32_t poc_type = br.Ue();
  if (poc_type == 0) {
    br.Ue();  // log2_max_pic_order_cnt_lsb_minus4
  } else if (poc_type == 1) {
    br.Bit();
    br.Se();
    br.Se();
    uint32_t cycle = br.Ue();
    if (cycle > 255) return false;
    for (uint32_t i = 0; i < cycle && br.ok(); i++) br.Se();
  }
  br.Ue();   // max_num_ref_frames
  br.Bit();  // gaps_in_frame_num_value_allowed_flag
  uint32_t width_mbs = br.Ue() + 1;
  uint32_t height_map_units = br.Ue() + 1;
  uint32_t frame_mbs_only = br.Bit();
  if (!frame_mbs_only) br.Bit();  // mb_adaptive_frame_field_flag
  br.Bit();                       // direct_8x8_inference_flag
  uint32_t crop_left = 0, crop_right = 0, crop_top = 0, crop_bottom = 0;
  if (br.Bit()) {
    crop_left = br.Ue();
    crop_right = br.Ue();
    crop_top = br.Ue();
    crop_bottom = br.Ue();
  }
  if (!br.ok() || width_mbs > kMaxPictureSide / 16 || height_map_units > kMaxPictureSide / 16)
    return false;
  uint32_t coded_w = width_mbs * 16;
  uint32_t coded_h = (2 - frame_mbs_only) * height_map_units * 16;
  uint32_t unit_x = 1, unit_y = 2 - frame_mbs_only;
  uint32_t chroma_array_type = separate_colour_plane ? 0 : chroma_format_idc;
  if (chroma_array_type != 0) {
    unit_x = chroma_format_idc == 3 ? 1 : 2;
    unit_y = (chroma_format_idc == 1 ? 2 : 1) * (2 - frame_mbs_only);
  }
  uint64_t cut_w = uint64_t(unit_x) * (uint64_t(crop_left) + crop_right);
  uint64_t cut_h = uint64_t(unit_y) * (uint64_t(crop_top) + crop_bottom);
  if (cut_w >= coded_w || cut_h >= coded_h) return false;
  info->coded_width = coded_w;
  info->coded_height = coded_h;
  info->width = coded_w - uint32_t(cut_w);
  info->height = coded_h - uint32_t(cut_h);
  return PlausibleSize(info->width, info->height);
}

bool ReadH265Sps(const uint8_t* nal, size_t size, H265SpsInfo* info) {
  if (size < 16 || ((nal[0] >> 1) & 0x3F) != 33) return false;
  std::vector<uint8_t> rbsp = RemoveEmulationPrevention(nal, size);
  if (rbsp.size() < 15) return false;
  std::memcpy(info->profile_tier_level, rbsp.data() + 3, 12);
  BitReader br(rbsp.data() + 2, rbsp.size() - 2);
  br.Skip(4);  // sps_video_parameter_set_id
  uint32_t max_sub_layers_minus1 = br.Bits(3);
  uint32_t nesting = br.Bit();
  // profile_tier_level(1, max_sub_layers_minus1)
  br.Skip(96);  // general profile space .. general_level_idc
  bool profile_present[8] = {}, level_present[8] = {};
  for (uint32_t i = 0; i < max_sub_layers_minus1; i++) {
    profile_present[i] = br.Bit();
    level_present[i] = br.Bit();
  }
  if (max_sub_layers_minus1 > 0) br.Skip(2 * (8 - max_sub_layers_minus1));
  for (uint32_t i = 0; i < max_sub_layers_minus1; i++) {
    if (profile_present[i]) br.Skip(88);
    if (level_present[i]) br.Skip(8);
  }
  br.Ue();  // sps_seq_parameter_set_id
  uint32_t chroma_format_idc = br.Ue();
  if (chroma_format_idc > 3) return false;
  bool separate_colour_plane = chroma_format_idc == 3 && br.Bit();
  uint32_t coded_w = br.Ue();
  uint32_t coded_h = br.Ue();
  uint32_t left = 0, right = 0, top = 0, bottom = 0;
  if (br.Bit()) {  // conformance_window_flag
    left = br.Ue();
    right = br.Ue();
    top = br.Ue();
    bottom = br.Ue();
  }
  uint32_t depth_luma = br.Ue();
  uint32_t depth_chroma = br.Ue();
  if (!br.ok() || !PlausibleSize(coded_w, coded_h) || depth_luma > 8 || depth_chroma > 8)
    return false;
  uint32_t unit_x = 1, unit_y = 1;
  if (!separate_colour_plane) {
    unit_x = (chroma_format_idc == 1 || chroma_format_idc == 2) ? 2 : 1;
    unit_y = chroma_format_idc == 1 ? 2 : 1;
  }
  uint64_t cut_w = uint64_t(unit_x) * (uint64_t(left) + right);
  uint64_t cut_h = uint64_t(unit_y) * (uint64_t(top) + bottom);
  if (cut_w >= coded_w || cut_h >= coded_h) return false;
  info->coded_width = coded_w;
  info->coded_height = coded_h;
  info->width = coded_w - uint32_t(cut_w);
  info->height = coded_h - uint32_t(cut_h);
  info->chroma_format_idc = uint8_t(chroma_format_idc);
  info->bit_depth_luma_minus8 = uint8_t(depth_luma);
  info->bit_depth_chroma_minus8 = uint8_t(depth_chroma);
  info->temporal_layers = uint8_t(max_sub_layers_minus1 + 1);
  info->temporal_id_nesting = uint8_t(nesting);
  return true;
}

bool ReadJpegSize(const uint8_t* data, size_t size, uint32_t* width, uint32_t* height) {
  size_t p = 0;
  if (size >= 2 && data[0] == 0xFF && data[1] == 0xD8) p = 2;
  while (p + 4 <= size) {
    if (data[p] != 0xFF) return false;
    uint8_t marker = data[p + 1];
    if (marker == 0xFF) {  // fill byte
      p++;
      continue;
    }
    if (marker == 0xDA || marker == 0xD9) return false;  // scan data or end: no SOF0
    size_t length = ReadBe16(data + p + 2);
    if (length < 2) return false;
    if (marker == 0xC0) {
      if (p + 9 > size) return false;
      *height = ReadBe16(data + p + 5);
      *width = ReadBe16(data + p + 7);
      return *width > 0 && *height > 0;
    }
    p += 2 + length;
  }
  return false;
}
