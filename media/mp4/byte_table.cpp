/*
 * Appends big-endian integers, raw bytes and zeros to a byte vector whose capacity grows only
 * through Need, in step-sized amounts. Patch32 overwrites four bytes written earlier, such as a
 * box size, in place.
 */
#include "media/mp4/byte_table.h"

#include <cstring>

ByteTable::ByteTable(size_t initial, size_t step) : step_(step) { bytes_.reserve(initial); }

void ByteTable::Need(size_t extra) {
  size_t needed = bytes_.size() + extra;
  // Grows to the next multiple of step above the need: with step 4096 and 5000 bytes needed,
  // capacity becomes (5000/4096 + 1) * 4096 = 8192.
  if (needed > bytes_.capacity()) bytes_.reserve((needed / step_ + 1) * step_);
}

void ByteTable::Put8(uint8_t v) {
  Need(1);
  bytes_.push_back(v);
}

void ByteTable::Put16(uint16_t v) {
  uint8_t b[2];
  WriteBe16(b, v);
  PutBytes(b, 2);
}

void ByteTable::Put32(uint32_t v) {
  uint8_t b[4];
  WriteBe32(b, v);
  PutBytes(b, 4);
}

void ByteTable::PutBytes(const void* data, size_t size) {
  if (size == 0) return;
  Need(size);
  const uint8_t* p = static_cast<const uint8_t*>(data);
  bytes_.insert(bytes_.end(), p, p + size);
}

void ByteTable::PutFourcc(const char* fourcc) { PutBytes(fourcc, 4); }

void ByteTable::PutZeros(size_t count) {
  Need(count);
  bytes_.resize(bytes_.size() + count, 0);
}

void ByteTable::Patch32(size_t at, uint32_t v) {
  if (at + 4 > bytes_.size()) return;
  WriteBe32(&bytes_[at], v);
}
