/*
 * Checks the NAL header type and a minimum size before passing a sequence parameter set to the
 * stream parsers, and walks the marker segments of a JPEG picture to find its size.
 */
#include "media/mp4/param_sets.h"

#include <cstring>

#include "media/mp4/byte_table.h"

bool ReadH264Sps(const uint8_t* nal, size_t size, H264SpsInfo* info) {
  return size >= 4 && (nal[0] & 0x1F) == 7 && ParseH264Sps(nal, size, info);
}

bool ReadH265Sps(const uint8_t* nal, size_t size, H265SpsInfo* info) {
  return size >= 16 && ((nal[0] >> 1) & 0x3F) == 33 && ParseH265Sps(nal, size, info);
}

bool ReadJpegSize(const uint8_t* data, size_t size, uint32_t* width, uint32_t* height) {
  size_t p = 0;
  // A leading start-of-image marker is skipped; without it, the walk starts at byte 0, which must
  // already be a marker.
  if (size >= 2 && data[0] == 0xFF && data[1] == 0xD8) p = 2;
  while (p + 4 <= size) {
    if (data[p] != 0xFF) return false;
    uint8_t marker = data[p + 1];
    if (marker == 0xFF) {  // fill byte
      p++;
      continue;
    }
    if (marker == 0xDA || marker == 0xD9) return false;  // scan data or end: no SOF0
    size_t length = ReadBe16(data + p + 2);
    if (length < 2) return false;
    if (marker == 0xC0) {
      // SOF0 holds a precision byte after its length, then height and width of 16 bits each; p + 9
      // covers both.
      if (p + 9 > size) return false;
      *height = ReadBe16(data + p + 5);
      *width = ReadBe16(data + p + 7);
      return *width > 0 && *height > 0;
    }
    // The length counts its own two bytes but not the marker, so a segment at 2 with length 17
    // puts the next marker at 21.
    p += 2 + length;
  }
  return false;
}
