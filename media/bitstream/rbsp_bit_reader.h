// Reads the bits of one NAL unit's payload, dropping the emulation-prevention
// byte of every 00 00 03 on the way, and never past the unit's last byte.
#pragma once

#include <cstddef>
#include <cstdint>

class RbspBitReader {
 public:
  RbspBitReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  // Each returns false (and leaves the reader exhausted) at the end of the unit.
  bool ReadBits(int count, uint32_t* value);  // count 1..32
  bool ReadBit(uint32_t* value) { return ReadBits(1, value); }
  bool SkipBits(size_t count);
  bool ReadUe(uint32_t* value);  // unsigned Exp-Golomb, at most 32 bits of value
  bool ReadSe(int32_t* value);   // signed Exp-Golomb

 private:
  bool LoadByte();

  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;     // next byte of data_ to load
  int zeros_ = 0;      // zero bytes seen in a row (for 00 00 03)
  uint32_t byte_ = 0;  // the byte being read
  int bits_left_ = 0;  // unread bits of byte_
};
