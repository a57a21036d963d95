/*
 * Fills an RGB gradient tinted by a hash of the name, then encodes it to JPEG in memory with
 * libjpeg and returns the encoded bytes as a string. The pixels are all computed first and then
 * handed to the compressor one scanline at a time. The encoded output sits in a buffer that
 * libjpeg allocates with malloc; MemDest owns that buffer until its bytes are copied into the
 * result.
 */
#include "sim/account/thumbnail.h"

#include <jpeglib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 180;

// jpeg_mem_dest fills in data and size. The destructor releases the buffer with free because
// libjpeg allocates it with malloc. This happens after the bytes have been copied into the
// returned string.
struct MemDest {
  unsigned char* data = nullptr;
  unsigned long size = 0;
  ~MemDest() { free(data); }
};

}  // namespace

std::string MakeThumbnailJpeg(const std::string& name) {
  // Only the low 24 bits of the hash are used, one byte for each of the three colour channels.
  uint32_t h = static_cast<uint32_t>(std::hash<std::string>{}(name));
  const uint8_t base[3] = {static_cast<uint8_t>(h), static_cast<uint8_t>(h >> 8),
                           static_cast<uint8_t>(h >> 16)};
  // A diagonal gradient over the name's colour.
  std::vector<uint8_t> rgb(static_cast<size_t>(kWidth) * kHeight * 3);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      uint8_t* p = &rgb[(static_cast<size_t>(y) * kWidth + x) * 3];
      // Shade runs from 0 at the top-left to 95 at the bottom-right: (319 + 179) * 96 / 500 = 95.
      // Each channel wraps through & 0xFF; for example, base 200 on channel 2 gives 100 + 95 + 32
      // = 227.
      int shade = (x + y) * 96 / (kWidth + kHeight);
      for (int c = 0; c < 3; ++c)
        p[c] = static_cast<uint8_t>((base[c] / 2 + shade + c * 16) & 0xFF);
    }
  }

  jpeg_compress_struct cinfo;
  jpeg_error_mgr jerr;
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_compress(&cinfo);
  MemDest out;
  jpeg_mem_dest(&cinfo, &out.data, &out.size);
  cinfo.image_width = kWidth;
  cinfo.image_height = kHeight;
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 80, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = &rgb[static_cast<size_t>(cinfo.next_scanline) * kWidth * 3];
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  // A null buffer yields "", which is the failure result the header promises.
  return out.data ? std::string(reinterpret_cast<char*>(out.data), out.size) : std::string();
}
