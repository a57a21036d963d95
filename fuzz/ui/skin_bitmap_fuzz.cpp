// The skin's .bmp images: any bytes given to the decoder; a picture it
// accepts must hold exactly width x height pixels.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "ui/core/skin_bitmap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> bytes(data, data + size);
  std::string error;
  SkinBitmapPtr bitmap = DecodeBmp(bytes, &error);
  if (bitmap && bitmap->pixels.size() != static_cast<size_t>(bitmap->width) * bitmap->height)
    std::abort();
  return 0;
}
