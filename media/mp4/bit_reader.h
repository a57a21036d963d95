// A bounded MSB-first bit reader with Exp-Golomb codes, for parameter sets.
// Reading past the end sets the overrun flag and yields zeros, so a parser
// checks ok() once at the end instead of after every field.
#pragma once

#include <cstddef>
#include <cstdint>

class BitReader {
 public:
  BitReader(const uint8_t* data, size_t size) : data_(data), bits_(size * 8) {}

  uint32_t Bits(int count) {  // count <= 32
    uint32_t v = 0;
    for (int i = 0; i < count; i++) v = (v << 1) | Bit();
    return v;
  }

  uint32_t Bit() {
    if (pos_ >= bits_) {
      overrun_ = true;
      return 0;
    }
    uint32_t b = (data_[pos_ >> 3] >> (7 - (pos_ & 7))) & 1;
    pos_++;
    return b;
  }

  void Skip(size_t count) {
    if (bits_ - pos_ < count) {
      overrun_ = true;
      pos_ = bits_;
    } else {
      pos_ += count;
    }
  }

  // ue(v); values beyond 32 bits of prefix mark the stream as broken.
  uint32_t Ue() {
    int zeros = 0;
    while (Bit() == 0) {
      if (overrun_ || ++zeros > 31) {
        overrun_ = true;
        return 0;
      }
    }
    return ((1u << zeros) - 1) + Bits(zeros);
  }

  // se(v)
  int32_t Se() {
    uint32_t k = Ue();
    return (k & 1) ? int32_t((k + 1) / 2) : -int32_t(k / 2);
  }

  bool ok() const { return !overrun_; }

 private:
  const uint8_t* data_;
  size_t bits_;
  size_t pos_ = 0;
  bool overrun_ = false;
};
