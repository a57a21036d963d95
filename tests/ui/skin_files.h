// Small skins written into a temporary folder for the skin tests.
#pragma once

#include <sys/stat.h>

#include <string>

#include "tests/app/temp_dir.h"
#include "ui/core/skin_bitmap.h"

// A w x h bitmap of one colour (0x00RRGGBB).
inline SkinBitmap SolidBitmap(int w, int h, uint32_t rgb) {
  SkinBitmap b;
  b.width = w;
  b.height = h;
  b.pixels.assign(static_cast<size_t>(w) * h, 0xFF000000 | rgb);
  return b;
}

inline void WriteSolidBmp(const TempDir& dir, const std::string& name, uint32_t rgb, int w = 4,
                          int h = 4) {
  const size_t slash = name.rfind('/');
  if (slash != std::string::npos) mkdir(dir.file(name.substr(0, slash)).c_str(), 0755);
  WriteBmpFile(dir.file(name), SolidBitmap(w, h, rgb));
}
