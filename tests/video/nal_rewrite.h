// Bit-level helpers for building and rewriting parameter sets in tests.
#pragma once

#include <cstdint>
#include <vector>

#include "tests/video/stream_maker.h"

// NAL payload with/without emulation-prevention bytes.
std::vector<uint8_t> StripEmulationPrevention(const std::vector<uint8_t>& nal);
std::vector<uint8_t> AddEmulationPrevention(const std::vector<uint8_t>& rbsp);

class BitWriter {
 public:
  void Bit(uint32_t b) { bits_.push_back(b & 1); }
  void Bits(uint32_t v, int n) {
    for (int i = n - 1; i >= 0; --i) Bit(v >> i);
  }
  void Ue(uint32_t v);
  void Se(int32_t v) { Ue(v > 0 ? 2 * v - 1 : -2 * v); }
  // Pads with the stop bit and zeros to a whole byte.
  std::vector<uint8_t> Finish();
  size_t size() const { return bits_.size(); }

 private:
  std::vector<uint8_t> bits_;
};

// The same H.264 key frame with the PPS's scaling lists also written into the
// SPS (seq_scaling_matrix_present_flag = 1), as encoders that signal custom
// matrices in the SPS produce. Empty when the frame has no such PPS.
AccessUnit MoveScalingListsIntoSps(const AccessUnit& key_frame);
