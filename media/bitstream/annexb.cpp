/*
 * Finds Annex B start codes and strips emulation-prevention bytes; the offset form of
 * FindStartCode and NalUnitLength both come down to the same forward scan, and
 * RemoveEmulationPrevention works on a unit already cut out that way.
 */
#include "media/bitstream/annexb.h"

size_t StartCodeLength(const uint8_t* data, size_t size) {
  if (size >= 4 && data[0] == 0 && data[1] == 0 && data[2] == 0 && data[3] == 1) return 4;
  if (size >= 3 && data[0] == 0 && data[1] == 0 && data[2] == 1) return 3;
  return 0;
}

bool FindStartCode(const uint8_t* data, size_t size, size_t from, size_t* at, size_t* length) {
  for (size_t i = from; i + 3 <= size; i++) {
    if (data[i + 2] > 1) {
      i += 2;  // none of the next two positions can start 00 00 01
      continue;
    }
    if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1) {
      // A zero before `from` is never taken in: 00 00 00 01 scanned from 0 matches at 1 and
      // reports position 0, length 4.
      bool four = i > from && data[i - 1] == 0;
      *at = four ? i - 1 : i;
      *length = four ? 4 : 3;
      return true;
    }
  }
  return false;
}

size_t FindStartCode(const uint8_t* data, size_t size, size_t from) {
  size_t at, length;
  return FindStartCode(data, size, from, &at, &length) ? at : size;
}

size_t NalUnitLength(const uint8_t* nal, size_t size) { return FindStartCode(nal, size, 0); }

std::vector<uint8_t> RemoveEmulationPrevention(const uint8_t* nal, size_t size) {
  std::vector<uint8_t> out;
  out.reserve(size);
  int zeros = 0;
  for (size_t i = 0; i < size; i++) {
    // The count restarts after a dropped 03, so 00 00 03 00 00 03 loses both 03 bytes.
    if (zeros >= 2 && nal[i] == 3) {
      zeros = 0;
      continue;
    }
    zeros = nal[i] == 0 ? zeros + 1 : 0;
    out.push_back(nal[i]);
  }
  return out;
}
