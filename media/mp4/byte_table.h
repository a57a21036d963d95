// A growable byte array with big-endian writers: the writer's sample tables
// and the buffer in which boxes are assembled.
//
// Growth is explicit so that memory follows the number of samples in steps
// rather than doubling: a table starts with room for `initial` bytes and, when
// full, grows to the next multiple of `step` above the size needed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/byte_order.h"

class ByteTable {
 public:
  ByteTable(size_t initial, size_t step);

  void Put8(uint8_t v);
  void Put16(uint16_t v);
  void Put32(uint32_t v);
  void PutBytes(const void* data, size_t size);
  void PutFourcc(const char* fourcc);  // exactly 4 bytes
  void PutZeros(size_t count);

  // Overwrites 4 bytes at `at` (which must lie inside the table).
  void Patch32(size_t at, uint32_t v);

  size_t size() const { return bytes_.size(); }
  size_t capacity() const { return bytes_.capacity(); }
  const uint8_t* data() const { return bytes_.data(); }
  void clear() { bytes_.clear(); }

 private:
  void Need(size_t extra);

  size_t step_;
  std::vector<uint8_t> bytes_;
};

// Big-endian reads for the tests and the parsers: base/byte_order.h.
