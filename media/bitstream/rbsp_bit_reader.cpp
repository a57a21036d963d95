/*
 * Pulls bits most significant first from bytes that LoadByte brings in one at a time, dropping
 * emulation-prevention bytes. ReadUe and ReadSe build Exp-Golomb values on ReadBits, and SkipBits
 * reads in chunks of at most 32 bits.
 */
#include "media/bitstream/rbsp_bit_reader.h"

#include <cstdint>

bool RbspBitReader::LoadByte() {
  if (pos_ >= size_) return false;
  uint8_t b = data_[pos_++];
  if (zeros_ >= 2 && b == 3) {
    // Emulation prevention: drop the 03 and read the byte after it.
    zeros_ = 0;
    if (pos_ >= size_) return false;
    b = data_[pos_++];
  }
  zeros_ = b == 0 ? zeros_ + 1 : 0;
  byte_ = b;
  bits_left_ = 8;
  return true;
}

bool RbspBitReader::ReadBits(int count, uint32_t* value) {
  if (count < 1 || count > 32) return false;
  uint64_t v = 0;
  for (int i = 0; i < count; ++i) {
    if (bits_left_ == 0 && !LoadByte()) {
      // Marks the reader exhausted so every later call fails too; *value is left untouched.
      pos_ = size_;
      return false;
    }
    --bits_left_;
    v = (v << 1) | ((byte_ >> bits_left_) & 1u);
  }
  *value = static_cast<uint32_t>(v);
  return true;
}

bool RbspBitReader::SkipBits(size_t count) {
  uint32_t ignored;
  while (count > 0) {
    int n = count > 32 ? 32 : static_cast<int>(count);
    if (!ReadBits(n, &ignored)) return false;
    count -= static_cast<size_t>(n);
  }
  return true;
}

bool RbspBitReader::ReadUe(uint32_t* value) {
  int leading_zeros = 0;
  uint32_t bit = 0;
  for (;;) {
    if (!ReadBit(&bit)) return false;
    if (bit) break;
    if (++leading_zeros > 31) return false;  // no valid value is this long
  }
  if (leading_zeros == 0) {
    *value = 0;
    return true;
  }
  uint32_t rest = 0;
  if (!ReadBits(leading_zeros, &rest)) return false;
  *value = static_cast<uint32_t>((uint64_t{1} << leading_zeros) - 1 + rest);
  return true;
}

bool RbspBitReader::ReadSe(int32_t* value) {
  uint32_t k;
  if (!ReadUe(&k)) return false;
  int64_t magnitude = (static_cast<int64_t>(k) + 1) / 2;
  if (magnitude > INT32_MAX) return false;
  *value = static_cast<int32_t>((k & 1) ? magnitude : -magnitude);
  return true;
}
