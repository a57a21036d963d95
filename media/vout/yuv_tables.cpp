/*
 * Builds the colour tables on the first call to GetYuvTables, which keeps them in a function-local
 * static. The chroma products are truncated toward zero by the int cast. The RGB565 parts are
 * indexed at v + 256, so callers can look up values from -256 to 511 without clamping them first.
 */
#include "media/vout/yuv_tables.h"

namespace {

YuvTables BuildTables() {
  YuvTables t{};
  for (int s = 0; s < 256; ++s) {
    const int c = s - 128;
    // For s = 0, c is -128, and (int)(1.772 * -128) = (int)-226.816 = -226.
    t.cb_to_blue[s] = static_cast<int32_t>(kCbToBlue * c);
    t.cb_to_green[s] = static_cast<int32_t>(kCbToGreen * c);
    t.cr_to_green[s] = static_cast<int32_t>(kCrToGreen * c);
    t.cr_to_red[s] = static_cast<int32_t>(kCrToRed * c);
  }
  for (int v = -256; v < 512; ++v) {
    uint32_t r, g, b;
    if (v < 0) {
      r = g = b = 0;
    } else if (v < 256) {
      r = (static_cast<uint32_t>(v) & 0xF8) << 8;
      g = (static_cast<uint32_t>(v) & 0xFC) << 3;
      b = static_cast<uint32_t>(v) >> 3;
    } else {
      r = 0xF800;
      g = 0x07E0;
      b = 0x001F;
    }
    t.red565[v + 256] = r;
    t.green565[v + 256] = g;
    t.blue565[v + 256] = b;
  }
  return t;
}

}  // namespace

const YuvTables& GetYuvTables() {
  static const YuvTables tables = BuildTables();
  return tables;
}
