/*
 * Rewrites an H.264 key frame so that the scaling lists in its PPS are also carried in its SPS.
 * BitCursor reads an RBSP bit by bit and throws an int when it reads past the end;
 * MoveScalingListsIntoSps catches that and returns an empty unit, as it does whenever the
 * parameter sets do not fit the layout it expects. BitWriter collects the new SPS bit by bit and
 * packs it into bytes. Emulation-prevention bytes are removed before parsing and added back after
 * writing, and the new SPS replaces the old one while every other byte is copied unchanged.
 */
#include "tests/video/nal_rewrite.h"

#include "media/decode/sps_reader.h"

namespace {

class BitCursor {
 public:
  explicit BitCursor(const std::vector<uint8_t>& d) : d_(d) {}
  // Reads the most significant bit of each byte first.
  uint32_t Bit() {
    if (pos_ >= d_.size() * 8) throw 1;
    uint32_t b = (d_[pos_ / 8] >> (7 - pos_ % 8)) & 1;
    ++pos_;
    return b;
  }
  uint32_t Bits(int n) {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i) v = (v << 1) | Bit();
    return v;
  }
  // Exp-Golomb: counts z leading zeros, then returns 2^z - 1 plus the next z bits; for bits 00111,
  // z = 2 and the value is 3 + 3 = 6.
  uint32_t Ue() {
    int z = 0;
    while (!Bit()) ++z;
    return (1u << z) - 1 + (z ? Bits(z) : 0);
  }
  // Maps 1, 2, 3, 4 to 1, -1, 2, -2.
  int32_t Se() {
    uint32_t k = Ue();
    return (k & 1) ? static_cast<int32_t>((k + 1) / 2) : -static_cast<int32_t>(k / 2);
  }
  size_t pos() const { return pos_; }
  // Position of the stop bit (the last 1) of the RBSP.
  size_t End() const {
    size_t n = d_.size() * 8;
    while (n > 0 && !((d_[(n - 1) / 8] >> (7 - (n - 1) % 8)) & 1)) --n;
    return n - 1;
  }

 private:
  const std::vector<uint8_t>& d_;
  size_t pos_ = 0;
};

void CopyBits(BitCursor& in, BitWriter& out, size_t count) {
  for (size_t i = 0; i < count; ++i) out.Bit(in.Bit());
}

std::vector<uint8_t> NalAt(const AccessUnit& u, size_t off) {
  size_t len = NalUnitLength(u.data() + off, u.size() - off);
  return {u.begin() + off, u.begin() + off + len};
}

}  // namespace

// Writes n zeros and then the n + 1 bits of v + 1, with n the index of its highest set bit; for v
// = 6, x = 7 and n = 2, giving 00111. Using 64 bits keeps v + 1 from overflowing.
void BitWriter::Ue(uint32_t v) {
  uint64_t x = uint64_t{v} + 1;
  int n = 0;
  while ((x >> n) > 1) ++n;
  for (int i = 0; i < n; ++i) Bit(0);
  for (int i = n; i >= 0; --i) Bit(static_cast<uint32_t>(x >> i));
}

// Packs each group of eight bits, most significant first, into one byte.
std::vector<uint8_t> BitWriter::Finish() {
  Bit(1);
  while (bits_.size() % 8) Bit(0);
  std::vector<uint8_t> out;
  for (size_t i = 0; i < bits_.size(); i += 8) {
    uint8_t b = 0;
    for (int j = 0; j < 8; ++j) b = static_cast<uint8_t>((b << 1) | bits_[i + j]);
    out.push_back(b);
  }
  return out;
}

// A 3 that follows two or more zero bytes is dropped, and the zero run starts over.
std::vector<uint8_t> StripEmulationPrevention(const std::vector<uint8_t>& nal) {
  std::vector<uint8_t> out;
  int zeros = 0;
  for (uint8_t b : nal) {
    if (zeros >= 2 && b == 3) {
      zeros = 0;
      continue;
    }
    out.push_back(b);
    zeros = b == 0 ? zeros + 1 : 0;
  }
  return out;
}

// Inserts a 3 before any byte 0 to 3 that follows two zero bytes, so 00 00 01 becomes 00 00 03 01.
std::vector<uint8_t> AddEmulationPrevention(const std::vector<uint8_t>& rbsp) {
  std::vector<uint8_t> out;
  int zeros = 0;
  for (uint8_t b : rbsp) {
    if (zeros >= 2 && b <= 3) {
      out.push_back(3);
      zeros = 0;
    }
    out.push_back(b);
    zeros = b == 0 ? zeros + 1 : 0;
  }
  return out;
}

AccessUnit MoveScalingListsIntoSps(const AccessUnit& key) try {
  std::vector<uint8_t> sps, pps;
  size_t sps_off = 0, sps_len = 0;
  for (size_t off : NalOffsets(key)) {
    // The NAL type is the low five bits of the header byte: 7 marks an SPS and 8 a PPS. When
    // several occur, the last one found is used.
    if ((key[off] & 0x1F) == 7) {
      sps = StripEmulationPrevention(NalAt(key, off));
      sps_off = off;
      sps_len = NalUnitLength(key.data() + off, key.size() - off);
    }
    if ((key[off] & 0x1F) == 8) pps = StripEmulationPrevention(NalAt(key, off));
  }
  if (sps.empty() || pps.empty()) return {};

  // The PPS: skip to transform_8x8_mode_flag and the matrix flag.
  BitCursor p(pps);
  // Skips PPS fields in syntax order: the header byte, the two parameter set ids, two one-bit
  // flags, then num_slice_groups_minus1.
  p.Bits(8);
  p.Ue();
  p.Ue();
  p.Bits(2);
  if (p.Ue() != 0) return {};  // slice groups: not made by x264
  // Skips the two reference-index counts, the three weighted-prediction bits, the three signed QP
  // offsets and three one-bit flags.
  p.Ue();
  p.Ue();
  p.Bits(3);
  p.Se();
  p.Se();
  p.Se();
  p.Bits(3);
  uint32_t transform8x8 = p.Bit();
  if (!p.Bit()) return {};  // no matrices in the PPS
  const size_t lists_begin = p.pos();
  // Lists are parsed only to find where they end: six 4x4 lists, plus two 8x8 lists when
  // transform8x8 is set. A delta is read only while next is non-zero; once it becomes 0, the rest
  // of the list reads nothing.
  for (int i = 0; i < 6 + 2 * static_cast<int>(transform8x8); ++i) {
    if (!p.Bit()) continue;
    int last = 8, next = 8;
    for (int j = 0; j < (i < 6 ? 16 : 64); ++j) {
      if (next) next = (last + p.Se() + 256) % 256;
      last = next ? next : last;
    }
  }
  const size_t lists_end = p.pos();
  if (transform8x8 == 0) return {};  // the SPS needs all eight lists

  // The SPS: copy up to seq_scaling_matrix_present_flag, set it, insert the lists.
  BitCursor s(sps);
  BitWriter w;
  // Copies the header byte and profile_idc, then 16 bits of constraint flags and level_idc, then
  // the SPS id. Only profile 100 is accepted. With chroma_format_idc 3, the SPS adds a flag and
  // expects twelve lists.
  CopyBits(s, w, 8);
  uint32_t profile = s.Bits(8);
  w.Bits(profile, 8);
  CopyBits(s, w, 16);
  w.Ue(s.Ue());
  if (profile != 100) return {};
  uint32_t chroma = s.Ue();
  w.Ue(chroma);
  if (chroma == 3) return {};
  // Copies both bit-depth fields and qpprime_y_zero_transform_bypass_flag, which bring the cursor
  // to seq_scaling_matrix_present_flag.
  w.Ue(s.Ue());
  w.Ue(s.Ue());
  CopyBits(s, w, 1);
  if (s.Bit()) return {};  // already there
  w.Bit(1);
  // A second cursor moves to lists_begin, first by the remainder modulo 32, then 32 bits at a
  // time. The list bits are then copied verbatim, because the SPS uses the same scaling-list
  // syntax.
  BitCursor lists(pps);
  lists.Bits(static_cast<int>(lists_begin % 32));
  for (size_t i = lists_begin % 32; i < lists_begin; i += 32) lists.Bits(32);
  while (lists.pos() < lists_begin) lists.Bit();
  CopyBits(lists, w, lists_end - lists_begin);
  // The rest of the old SPS is copied up to its stop bit; Finish writes a new stop bit and
  // padding.
  CopyBits(s, w, s.End() - s.pos());
  std::vector<uint8_t> new_sps = AddEmulationPrevention(w.Finish());

  // sps_off points at the NAL header byte, so the start code before the SPS stays in the copied
  // prefix.
  AccessUnit out(key.begin(), key.begin() + sps_off);
  out.insert(out.end(), new_sps.begin(), new_sps.end());
  out.insert(out.end(), key.begin() + sps_off + sps_len, key.end());
  return out;
} catch (int) {
  return {};
}
