/*
 * Decodes the uncompressed Windows bitmap files a skin ships into opaque 0xAARRGGBB pixels, top
 * row first, and writes 24-bit bitmaps back out. ReadBmpFile loads the whole file under a size cap
 * and hands the bytes to DecodeBmp. DecodeBmp checks every offset and size against the buffer
 * before it reads. Every failure returns null and leaves a short reason in `error` when one is
 * given.
 */
#include "ui/core/skin_bitmap.h"

#include <fstream>
#include <iterator>

#include "base/byte_order.h"

namespace {

SkinBitmapPtr Fail(std::string* error, const char* why) {
  if (error) *error = why;
  return nullptr;
}

constexpr uint32_t kBiRgb = 0;
constexpr uint32_t kBiBitfields = 3;
constexpr size_t kFileHeaderSize = 14;
// 256 MiB, which bounds the allocation ReadBmpFile makes before it decodes anything.
constexpr size_t kMaxFileSize = 256u << 20;

}  // namespace

SkinBitmapPtr DecodeBmp(const std::vector<uint8_t>& d, std::string* error) {
  // The 14-byte file header plus at least the 40-byte info header must be present before any field
  // is read.
  if (d.size() < kFileHeaderSize + 40 || d[0] != 'B' || d[1] != 'M')
    return Fail(error, "not a bitmap file");
  // The bytes at offset 10 give where the pixel rows start, counted from the file's beginning. The
  // info header follows at offset 14.
  const uint32_t pixel_offset = ReadLe32(&d[10]);
  const uint8_t* info = &d[kFileHeaderSize];
  const uint32_t info_size = ReadLe32(info);
  // A header larger than 40 bytes is accepted, but it must fit inside the data because the palette
  // is found after it.
  if (info_size < 40 || kFileHeaderSize + info_size > d.size())
    return Fail(error, "unsupported bitmap header");
  const int32_t width = static_cast<int32_t>(ReadLe32(info + 4));
  const int32_t raw_height = static_cast<int32_t>(ReadLe32(info + 8));
  const uint32_t bits = ReadLe16(info + 14);
  const uint32_t compression = ReadLe32(info + 16);
  uint32_t colors_used = ReadLe32(info + 32);
  const bool top_down = raw_height < 0;
  // Height is widened to 64 bits before negating, so a height of INT32_MIN cannot overflow. A
  // negative height marks rows stored top-down.
  const int64_t height = top_down ? -static_cast<int64_t>(raw_height) : raw_height;
  // Capping both sides at kMaxSkinBitmapSide keeps the later width * bits, stride * height and
  // pixel-count products far from overflow.
  if (width <= 0 || height <= 0 || width > kMaxSkinBitmapSide || height > kMaxSkinBitmapSide)
    return Fail(error, "bitmap size out of range");
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32)
    return Fail(error, "unsupported bit depth");
  const bool indexed = bits <= 8;
  // Only uncompressed data is decoded. Bitfields are allowed for 32 bits only and are checked
  // below.
  if (compression != kBiRgb && !(compression == kBiBitfields && bits == 32))
    return Fail(error, "compressed bitmaps are not supported");

  // 32-bit bitfields: the masks follow a 40-byte header, or sit inside a larger one.
  uint32_t masks[3] = {0xFF0000, 0xFF00, 0xFF};
  if (compression == kBiBitfields) {
    const size_t at = kFileHeaderSize + 40;
    if (at + 12 > d.size()) return Fail(error, "truncated bitmap header");
    for (int i = 0; i < 3; ++i) masks[i] = ReadLe32(&d[at + 4 * i]);
    // Only the plain 8-bit red, green and blue masks are accepted, so bitfield images decode
    // exactly like ordinary 32-bit ones.
    if (masks[0] != 0xFF0000 || masks[1] != 0xFF00 || masks[2] != 0xFF)
      return Fail(error, "unsupported colour masks");
  }

  std::vector<uint32_t> palette;
  if (indexed) {
    const uint32_t max_colors = 1u << bits;
    // Zero colours-used means a full palette of 2^bits entries. A larger count is clamped to that,
    // so the palette never exceeds 256 entries.
    if (colors_used == 0 || colors_used > max_colors) colors_used = max_colors;
    const size_t at = kFileHeaderSize + info_size;
    if (at + 4 * colors_used > d.size()) return Fail(error, "truncated palette");
    for (uint32_t i = 0; i < colors_used; ++i)
      palette.push_back(0xFF000000 | (ReadLe32(&d[at + 4 * i]) & 0xFFFFFF));
  }

  // Each row is padded to a multiple of four bytes. Example: width 3 at 24 bits gives (72 + 31) /
  // 32 = 3 words, so 12 bytes.
  const size_t stride = ((static_cast<size_t>(width) * bits + 31) / 32) * 4;
  // `pixel_offset` is compared first, so the subtraction cannot wrap. The second test then proves
  // every row lies inside the data.
  if (pixel_offset > d.size() || stride * height > d.size() - pixel_offset)
    return Fail(error, "truncated pixel data");

  auto bmp = std::make_shared<SkinBitmap>();
  bmp->width = width;
  bmp->height = static_cast<int>(height);
  bmp->pixels.resize(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    // Bottom-up files hold the last image row first, so output row y reads file row height - 1 -
    // y.
    const int file_row = top_down ? y : static_cast<int>(height) - 1 - y;
    const uint8_t* row = &d[pixel_offset + stride * file_row];
    uint32_t* out = &bmp->pixels[static_cast<size_t>(y) * width];
    for (int x = 0; x < width; ++x) {
      if (indexed) {
        // Pixels are packed from the most significant bits of each byte.
        const size_t bit = static_cast<size_t>(x) * bits;
        // Example at 4 bits: x = 3 gives bit 12, so byte 1 shifted by 8 - 4 - 4 = 0, which is its
        // low nibble. An index beyond a short palette gives opaque black.
        const uint32_t i = (row[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
        out[x] = i < palette.size() ? palette[i] : 0xFF000000;
      } else {
        const uint8_t* px = row + x * (bits / 8);
        // Bytes come in blue, green, red order. For 32 bits the fourth byte is ignored and alpha
        // is forced to 0xFF.
        out[x] = 0xFF000000 | (px[2] << 16) | (px[1] << 8) | px[0];
      }
    }
  }
  return bmp;
}

SkinBitmapPtr ReadBmpFile(const std::string& path, std::string* error) {
  // The file is opened at its end, so tellg gives the size. The stream is then rewound to read
  // everything in one call.
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return Fail(error, "cannot open file");
  const std::streamoff size = in.tellg();
  if (size < 0 || static_cast<size_t>(size) > kMaxFileSize) return Fail(error, "file too large");
  in.seekg(0);
  std::vector<uint8_t> data(static_cast<size_t>(size));
  if (!in.read(reinterpret_cast<char*>(data.data()), size)) return Fail(error, "cannot read file");
  return DecodeBmp(data, error);
}

bool WriteBmpFile(const std::string& path, const SkinBitmap& b) {
  // Rows are padded to four bytes. Example: width 5 needs 15 bytes and takes 16.
  const size_t stride = ((static_cast<size_t>(b.width) * 3 + 3) / 4) * 4;
  const size_t image = stride * b.height;
  // 54 is the 14-byte file header plus the 40-byte info header. The zero fill leaves compression
  // as uncompressed and the resolution and colour counts at zero.
  std::vector<uint8_t> d(54 + image, 0);
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) d[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  d[0] = 'B';
  d[1] = 'M';
  put32(2, static_cast<uint32_t>(d.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, b.width);
  put32(22, b.height);
  // Offset 26 holds the plane count, which must be 1, and offset 28 the bit depth.
  d[26] = 1;
  d[28] = 24;
  put32(34, static_cast<uint32_t>(image));
  for (int y = 0; y < b.height; ++y) {
    // A positive height in the header means bottom-up, so image row 0 goes to the last row in the
    // file.
    uint8_t* row = &d[54 + stride * (b.height - 1 - y)];
    for (int x = 0; x < b.width; ++x) {
      const uint32_t p = b.At(x, y);
      // Pixels are written blue, green, red, and the alpha byte is dropped.
      row[3 * x] = p & 0xFF;
      row[3 * x + 1] = (p >> 8) & 0xFF;
      row[3 * x + 2] = (p >> 16) & 0xFF;
    }
  }
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(d.data()), static_cast<std::streamsize>(d.size()));
  // Reports only the stream state after writing. The file is created or truncated even when
  // writing fails.
  return static_cast<bool>(out);
}
