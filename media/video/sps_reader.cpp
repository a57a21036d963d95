/*
 * Finds Annex B start codes and NAL unit ends in a byte stream, and reads the coded picture size
 * from H.264 and H.265 sequence parameter sets. Both size readers walk the set field by field with
 * RbspBitReader and skip whatever comes before the size fields. They fail as soon as a read runs
 * short or a value falls outside the range checked here, and they leave width and height untouched
 * on failure.
 */
#include "media/video/sps_reader.h"

#include "media/video/rbsp_bit_reader.h"

namespace {

// Profiles whose sequence parameter set carries chroma format, bit depths and
// scaling matrices.
bool IsHighProfile(uint32_t profile_idc) {
  switch (profile_idc) {
    case 100: case 110: case 122: case 244: case 44: case 83: case 86:
    case 118: case 128: case 138: case 139: case 134: case 135: case 144:
      return true;
    default:
      return false;
  }
}

// One scaling_list(): `count` delta_scale values while nextScale stays non-zero.
bool SkipScalingList(RbspBitReader& r, int count) {
  // Both values start at 8. Once next reaches 0, the rest of the list repeats last and no more
  // deltas are read. Example: last 8 and delta -8 give next (8-8+256)%256 = 0.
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

bool SizeInRange(uint64_t w, uint64_t h) {
  return w > 0 && h > 0 && w <= kMaxSpsSide && h <= kMaxSpsSide;
}

}  // namespace

// The four-byte form is checked first, so 00 00 00 01 counts as length 4 and not as a three-byte
// code behind a zero.
size_t StartCodeLength(const uint8_t* data, size_t size) {
  if (size >= 4 && data[0] == 0 && data[1] == 0 && data[2] == 0 && data[3] == 1) return 4;
  if (size >= 3 && data[0] == 0 && data[1] == 0 && data[2] == 1) return 3;
  return 0;
}

// Gives the offset of the next code at or after from. It steps back one byte when a zero before
// the code makes it four bytes long, but never to before from. Gives size when there is no code.
size_t FindStartCode(const uint8_t* data, size_t size, size_t from) {
  for (size_t i = from; i + 3 <= size; ++i) {
    if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1)
      return (i > from && data[i - 1] == 0) ? i - 1 : i;
  }
  return size;
}

// The unit runs from nal to the next start code, or to the end of the buffer.
size_t NalUnitLength(const uint8_t* nal, size_t size) {
  return FindStartCode(nal, size, 0);
}

bool ReadH264SpsSize(const uint8_t* nal, size_t size, int* width, int* height) {
  if (size < 4) return false;
  // Reading starts after the one-byte NAL header. Fewer than 4 bytes cannot hold the profile,
  // constraint and level bytes that follow it.
  RbspBitReader r(nal + 1, size - 1);
  uint32_t profile_idc, v;
  if (!r.ReadBits(8, &profile_idc) || !r.SkipBits(16)) return false;  // constraints, level
  if (!r.ReadUe(&v)) return false;                                     // seq_parameter_set_id
  if (IsHighProfile(profile_idc)) {
    uint32_t chroma_format_idc;
    if (!r.ReadUe(&chroma_format_idc) || chroma_format_idc > 3) return false;
    if (chroma_format_idc == 3 && !r.SkipBits(1)) return false;  // separate_colour_plane
    if (!r.ReadUe(&v) || !r.ReadUe(&v)) return false;            // bit depths
    if (!r.SkipBits(1)) return false;                            // qpprime_y_zero_...
    uint32_t matrix_present;
    if (!r.ReadBit(&matrix_present)) return false;
    if (matrix_present) {
      // There are eight lists, or twelve with chroma_format_idc 3. The first six hold 16 entries
      // and the rest hold 64.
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
  if (poc_type == 0) {
    if (!r.ReadUe(&v)) return false;
  } else if (poc_type == 1) {
    int32_t s;
    uint32_t cycle;
    if (!r.SkipBits(1) || !r.ReadSe(&s) || !r.ReadSe(&s) || !r.ReadUe(&cycle)) return false;
    // This count bounds the loop below, so a damaged set cannot ask for billions of reads.
    if (cycle > 255) return false;
    for (uint32_t i = 0; i < cycle; ++i)
      if (!r.ReadSe(&s)) return false;
  }
  if (!r.ReadUe(&v) || !r.SkipBits(1)) return false;  // max_num_ref_frames, gaps flag
  uint32_t width_mbs_minus1, height_units_minus1, frame_mbs_only;
  if (!r.ReadUe(&width_mbs_minus1) || !r.ReadUe(&height_units_minus1) ||
      !r.ReadBit(&frame_mbs_only))
    return false;
  // 64-bit sums keep a huge ue value from overflowing before SizeInRange rejects it, so the int
  // casts below only see checked values. Example: width_mbs_minus1 119 gives 1920, and
  // height_units_minus1 33 with frame_mbs_only 0 gives 34*16*2 = 1088.
  uint64_t w = (uint64_t{width_mbs_minus1} + 1) * 16;
  uint64_t h = (uint64_t{height_units_minus1} + 1) * 16 * (frame_mbs_only ? 1 : 2);
  if (!SizeInRange(w, h)) return false;
  *width = static_cast<int>(w);
  *height = static_cast<int>(h);
  return true;
}

bool ReadH265SpsSize(const uint8_t* nal, size_t size, int* width, int* height) {
  // Unlike the H.264 reader, this one starts at the header itself and skips its 16 bits next.
  RbspBitReader r(nal, size);
  uint32_t max_sub_layers_minus1, v;
  if (!r.SkipBits(16) || !r.SkipBits(4) || !r.ReadBits(3, &max_sub_layers_minus1) ||
      !r.SkipBits(1))
    return false;
  // At most six, so the eight-entry flag arrays below always hold every sub-layer.
  if (max_sub_layers_minus1 > 6) return false;
  // profile_tier_level: profile space, tier and profile; 32 compatibility flags
  // and 48 bits of constraint flags; general_level_idc.
  if (!r.SkipBits(8 + 80 + 8)) return false;
  bool profile_present[8] = {}, level_present[8] = {};
  for (uint32_t i = 0; i < max_sub_layers_minus1; ++i) {
    uint32_t p, l;
    if (!r.ReadBit(&p) || !r.ReadBit(&l)) return false;
    profile_present[i] = p;
    level_present[i] = l;
  }
  // Two alignment bits fill each slot from max_sub_layers_minus1 up to 7. Example: a value of 2
  // skips 2*(8-2) = 12 bits.
  if (max_sub_layers_minus1 > 0 && !r.SkipBits(2 * (8 - max_sub_layers_minus1))) return false;
  for (uint32_t i = 0; i < max_sub_layers_minus1; ++i) {
    if (profile_present[i] && !r.SkipBits(88)) return false;
    if (level_present[i] && !r.SkipBits(8)) return false;
  }
  uint32_t chroma_format_idc, w, h;
  if (!r.ReadUe(&v) || v > 15) return false;  // sps_seq_parameter_set_id
  if (!r.ReadUe(&chroma_format_idc) || chroma_format_idc > 3) return false;
  if (chroma_format_idc == 3 && !r.SkipBits(1)) return false;
  // Width and height are read directly in samples, with no unit multiply as in H.264.
  if (!r.ReadUe(&w) || !r.ReadUe(&h)) return false;
  if (!SizeInRange(w, h)) return false;
  *width = static_cast<int>(w);
  *height = static_cast<int>(h);
  return true;
}
