// A decoded skin image and the reader of the Windows bitmap (.bmp) files a
// skin ships. Pixels are 0xAARRGGBB, rows top to bottom.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct SkinBitmap {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;  // width * height

  uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

using SkinBitmapPtr = std::shared_ptr<const SkinBitmap>;

// Largest side we accept; a skin image is never near it, so a bigger header
// is a broken or hostile file.
constexpr int kMaxSkinBitmapSide = 8192;

// Reads an uncompressed .bmp file of 1, 4 or 8 (palette), 24 or 32 bits per pixel,
// bottom-up or top-down. Returns null with a reason in `error` for anything
// else, and for truncated or oversized files.
SkinBitmapPtr ReadBmpFile(const std::string& path, std::string* error = nullptr);
SkinBitmapPtr DecodeBmp(const std::vector<uint8_t>& data, std::string* error = nullptr);

// Writes a 24-bit bottom-up .bmp (tests and tools).
bool WriteBmpFile(const std::string& path, const SkinBitmap& bitmap);
