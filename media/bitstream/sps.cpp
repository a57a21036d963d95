/*
 * Reads the fields of an H.264 or H.265 sequence parameter set through RbspBitReader, up to the
 * picture size and cropping, and reports the coded and cropped dimensions. Each parser reads
 * fields in bitstream order and returns false on the first read that runs out or the first value
 * out of its range. Nothing after the cropping window is read, nor, for H.265, anything after the
 * bit depths. Crop turns the crop offsets, scaled by the chroma sample unit, into the visible
 * size.
 */
#include "media/bitstream/sps.h"

#include "media/bitstream/rbsp_bit_reader.h"

namespace {

// Profiles whose sequence parameter set carries chroma format, bit depths and
// scaling matrices.
bool IsHighProfile(uint32_t profile_idc) {
  switch (profile_idc) {
    case 100:
    case 110:
    case 122:
    case 244:
    case 44:
    case 83:
    case 86:
    case 118:
    case 128:
    case 138:
    case 139:
    case 134:
    case 135:
    case 144:
      return true;
    default:
      return false;
  }
}

// One scaling_list(): `count` delta_scale values while nextScale stays non-zero.
bool SkipScalingList(RbspBitReader& r, int count) {
  // Follows scaling_list(): once nextScale reaches 0, no further deltas are read and the remaining
  // entries repeat the last scale; a delta outside -128..127 rejects the set.
  int last = 8, next = 8;
  for (int j = 0; j < count; ++j) {
    if (next != 0) {
      int32_t delta;
      if (!r.ReadSe(&delta) || delta < -128 || delta > 127) return false;
      next = (last + delta + 256) % 256;
    }
    last = next == 0 ? last : next;
  }
  return true;
}

bool ReadUes(RbspBitReader& r, uint32_t* a, uint32_t* b, uint32_t* c, uint32_t* d) {
  return r.ReadUe(a) && r.ReadUe(b) && r.ReadUe(c) && r.ReadUe(d);
}

// Width and height left after cutting `cut_w` x `cut_h`; false when nothing is left.
bool Crop(uint32_t coded_w, uint32_t coded_h, uint64_t cut_w, uint64_t cut_h, uint32_t* w,
          uint32_t* h) {
  // The cuts arrive as 64-bit values, so a large offset times its unit cannot wrap to a small
  // number; a cut equal to the side leaves nothing and fails.
  if (cut_w >= coded_w || cut_h >= coded_h) return false;
  *w = coded_w - static_cast<uint32_t>(cut_w);
  *h = coded_h - static_cast<uint32_t>(cut_h);
  return true;
}

}  // namespace

bool ParseH264Sps(const uint8_t* nal, size_t size, H264SpsInfo* info) {
  if (size < 4) return false;
  // Skips the one-byte NAL header; the four-byte minimum covers the header, profile_idc, the
  // constraint flags and level_idc.
  RbspBitReader r(nal + 1, size - 1);
  uint32_t profile_idc, v;
  if (!r.ReadBits(8, &profile_idc) || !r.SkipBits(16)) return false;  // constraints, level
  if (!r.ReadUe(&v)) return false;                                    // seq_parameter_set_id
  uint32_t chroma_format_idc = 1, separate_colour_plane = 0;
  if (IsHighProfile(profile_idc)) {
    if (!r.ReadUe(&chroma_format_idc) || chroma_format_idc > 3) return false;
    if (chroma_format_idc == 3 && !r.ReadBit(&separate_colour_plane)) return false;
    if (!r.ReadUe(&v) || !r.ReadUe(&v)) return false;  // bit depths
    if (!r.SkipBits(1)) return false;                  // qpprime_y_zero_transform_bypass
    uint32_t matrix_present;
    if (!r.ReadBit(&matrix_present)) return false;
    if (matrix_present) {
      // 4:4:4 carries twelve lists and other formats eight; the first six lists have 16 entries
      // and the rest 64.
      int lists = chroma_format_idc != 3 ? 8 : 12;
      for (int i = 0; i < lists; ++i) {
        uint32_t list_present;
        if (!r.ReadBit(&list_present)) return false;
        if (list_present && !SkipScalingList(r, i < 6 ? 16 : 64)) return false;
      }
    }
  }
  if (!r.ReadUe(&v)) return false;  // log2_max_frame_num_minus4
  uint32_t poc_type;
  if (!r.ReadUe(&poc_type)) return false;
  // Type 0 carries log2_max_pic_order_cnt_lsb; type 1 carries a flag, two offsets and a cycle of
  // offsets capped at 255; type 2 carries nothing here.
  if (poc_type == 0) {
    if (!r.ReadUe(&v)) return false;
  } else if (poc_type == 1) {
    int32_t s;
    uint32_t cycle;
    if (!r.SkipBits(1) || !r.ReadSe(&s) || !r.ReadSe(&s) || !r.ReadUe(&cycle)) return false;
    if (cycle > 255) return false;
    for (uint32_t i = 0; i < cycle; ++i)
      if (!r.ReadSe(&s)) return false;
  }
  if (!r.ReadUe(&v) || !r.SkipBits(1)) return false;  // max_num_ref_frames, gaps flag
  uint32_t width_mbs_minus1, height_units_minus1, frame_mbs_only;
  if (!r.ReadUe(&width_mbs_minus1) || !r.ReadUe(&height_units_minus1) ||
      !r.ReadBit(&frame_mbs_only))
    return false;
  // Keeps (value + 1) * 16 within kMaxSpsPictureSide and clear of uint32 overflow; the height is
  // checked again below, after doubling for field coding.
  if (width_mbs_minus1 >= kMaxSpsPictureSide / 16 || height_units_minus1 >= kMaxSpsPictureSide / 16)
    return false;
  const uint32_t fields = frame_mbs_only ? 1 : 2;
  const uint32_t coded_w = (width_mbs_minus1 + 1) * 16;
  // Example: width_mbs_minus1 119 and height_units_minus1 67 with frame_mbs_only set give 1920 x
  // 1088.
  const uint32_t coded_h = (height_units_minus1 + 1) * 16 * fields;
  if (coded_h > kMaxSpsPictureSide) return false;
  if (!frame_mbs_only && !r.SkipBits(1)) return false;  // mb_adaptive_frame_field_flag
  uint32_t direct_8x8, cropping;
  if (!r.ReadBit(&direct_8x8) || !r.ReadBit(&cropping)) return false;
  uint32_t left = 0, right = 0, top = 0, bottom = 0;
  if (cropping && !ReadUes(r, &left, &right, &top, &bottom)) return false;
  // Crop units: chroma sample size (times two rows per field pair when interlaced).
  uint32_t unit_x = 1, unit_y = fields;
  // Monochrome or separate planes crop in single samples; 4:2:0 crops in 2 x 2 units and 4:2:2 in
  // 2 x 1, each height unit doubled for field coding.
  if (!separate_colour_plane && chroma_format_idc != 0) {
    unit_x = chroma_format_idc == 3 ? 1 : 2;
    unit_y = (chroma_format_idc == 1 ? 2 : 1) * fields;
  }
  // These three fields are written before Crop runs, so they hold values even when false is
  // returned.
  info->profile_idc = profile_idc;
  info->coded_width = coded_w;
  info->coded_height = coded_h;
  // Example: 4:2:0 with a bottom offset of 4 cuts 8 rows, so 1920 x 1088 becomes 1920 x 1080.
  return Crop(coded_w, coded_h, uint64_t{unit_x} * (uint64_t{left} + right),
              uint64_t{unit_y} * (uint64_t{top} + bottom), &info->width, &info->height);
}

bool ParseH265Sps(const uint8_t* nal, size_t size, H265SpsInfo* info) {
  // No header skip here: the first 16 bits skipped are the two-byte NAL header, then 4 bits of
  // parameter set id.
  RbspBitReader r(nal, size);
  uint32_t max_sub_layers_minus1, nesting, v;
  if (!r.SkipBits(16) || !r.SkipBits(4) || !r.ReadBits(3, &max_sub_layers_minus1) ||
      !r.ReadBit(&nesting))
    return false;
  // Bounds both sub-layer loops to the eight-entry flag arrays.
  if (max_sub_layers_minus1 > 6) return false;
  // general profile_tier_level: profile space, tier and profile; 32 compatibility
  // flags and 48 bits of constraint flags; general_level_idc. Kept whole for "hvcC".
  uint8_t ptl[12];
  for (uint8_t& byte : ptl) {
    if (!r.ReadBits(8, &v)) return false;
    byte = static_cast<uint8_t>(v);
  }
  bool profile_present[8] = {}, level_present[8] = {};
  for (uint32_t i = 0; i < max_sub_layers_minus1; ++i) {
    uint32_t p, l;
    if (!r.ReadBit(&p) || !r.ReadBit(&l)) return false;
    profile_present[i] = p;
    level_present[i] = l;
  }
  // Pads the two-bit-per-layer flags to sixteen bits in all.
  if (max_sub_layers_minus1 > 0 && !r.SkipBits(2 * (8 - max_sub_layers_minus1))) return false;
  for (uint32_t i = 0; i < max_sub_layers_minus1; ++i) {
    // Each sub-layer's profile fields take 88 bits and its level 8.
    if (profile_present[i] && !r.SkipBits(88)) return false;
    if (level_present[i] && !r.SkipBits(8)) return false;
  }
  uint32_t chroma_format_idc, separate_colour_plane = 0, coded_w, coded_h;
  if (!r.ReadUe(&v) || v > 15) return false;  // sps_seq_parameter_set_id
  if (!r.ReadUe(&chroma_format_idc) || chroma_format_idc > 3) return false;
  if (chroma_format_idc == 3 && !r.ReadBit(&separate_colour_plane)) return false;
  // H.265 gives the size in luma samples directly, not in macroblocks.
  if (!r.ReadUe(&coded_w) || !r.ReadUe(&coded_h)) return false;
  if (coded_w == 0 || coded_h == 0 || coded_w > kMaxSpsPictureSide || coded_h > kMaxSpsPictureSide)
    return false;
  uint32_t window, left = 0, right = 0, top = 0, bottom = 0;
  if (!r.ReadBit(&window)) return false;
  if (window && !ReadUes(r, &left, &right, &top, &bottom)) return false;
  uint32_t depth_luma, depth_chroma;
  // Only bit depths up to 16 are taken, that is, minus8 values of at most 8.
  if (!r.ReadUe(&depth_luma) || !r.ReadUe(&depth_chroma) || depth_luma > 8 || depth_chroma > 8)
    return false;
  uint32_t unit_x = 1, unit_y = 1;
  if (!separate_colour_plane) {
    // Monochrome and 4:4:4 crop per sample, and unlike H.264 there is no field doubling; info is
    // written only once cropping succeeds.
    unit_x = (chroma_format_idc == 1 || chroma_format_idc == 2) ? 2 : 1;
    unit_y = chroma_format_idc == 1 ? 2 : 1;
  }
  if (!Crop(coded_w, coded_h, uint64_t{unit_x} * (uint64_t{left} + right),
            uint64_t{unit_y} * (uint64_t{top} + bottom), &info->width, &info->height))
    return false;
  info->coded_width = coded_w;
  info->coded_height = coded_h;
  info->chroma_format_idc = static_cast<uint8_t>(chroma_format_idc);
  info->bit_depth_luma_minus8 = static_cast<uint8_t>(depth_luma);
  info->bit_depth_chroma_minus8 = static_cast<uint8_t>(depth_chroma);
  info->temporal_layers = static_cast<uint8_t>(max_sub_layers_minus1 + 1);
  info->temporal_id_nesting = static_cast<uint8_t>(nesting);
  for (int i = 0; i < 12; ++i) info->profile_tier_level[i] = ptl[i];
  return true;
}
