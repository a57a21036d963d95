/*
 * Converts a decoded YUV 4:2:0 picture into a surface buffer in one of four layouts.
 * ConvertReference and ConvertFast both check the source, destination and pitch with Usable first,
 * then choose by format. I420 and UYVY need no colour arithmetic, so both entry points share one
 * copy or pack routine for them. For RGB the reference path reads the tables once per pixel, while
 * the fast path computes the chroma terms once per 2 x 2 block. In the fast path an AVX2 kernel,
 * when allowed and present, does whole 32-column blocks of each row pair, and portable code
 * finishes the columns that remain.
 */
#include "media/vout/yuv_convert.h"

#include <cstring>

#include "media/vout/yuv_convert_internal.h"

namespace {

using yuv_internal::Rgb32RowsAvx2;
using yuv_internal::Rgb565RowsAvx2;

// Chroma sizes round up, so an odd last column or row still has its own sample: a width of 5 gives
// 3 chroma columns.
int ChromaWidth(int width) { return (width + 1) / 2; }
int ChromaHeight(int height) { return (height + 1) / 2; }

// An unknown format fails here because MinSurfacePitch returns 0 for it. A stride shorter than one
// row also fails. For example, Rgb32 at width 7 needs a pitch of at least 28.
bool Usable(const YuvSource& s, SurfaceFormat format, const uint8_t* dst, int pitch) {
  if (!s.y || !s.u || !s.v || !dst || s.width <= 0 || s.height <= 0) return false;
  if (s.luma_stride < s.width || s.chroma_stride < ChromaWidth(s.width)) return false;
  const int min_pitch = MinSurfacePitch(format, s.width);
  return min_pitch > 0 && pitch >= min_pitch;
}

// --- formats without colour arithmetic (one implementation serves both paths) ---

void ToI420(const YuvSource& s, uint8_t* dst, int pitch) {
  // Only s.width bytes of each row are written; the padding between width and pitch keeps whatever
  // it held.
  for (int row = 0; row < s.height; ++row)
    memcpy(dst + static_cast<size_t>(row) * pitch, s.y + static_cast<size_t>(row) * s.luma_stride,
           s.width);
  // The chroma planes use half the luma pitch. With a pitch of 640, cp is 320, Cb starts at height
  // * 640 and Cr starts ch * 320 bytes after Cb, the same layout that SurfaceBytes measures.
  const int cw = ChromaWidth(s.width), ch = ChromaHeight(s.height), cp = pitch / 2;
  uint8_t* cb = dst + static_cast<size_t>(s.height) * pitch;
  uint8_t* cr = cb + static_cast<size_t>(ch) * cp;
  for (int row = 0; row < ch; ++row) {
    memcpy(cb + static_cast<size_t>(row) * cp, s.u + static_cast<size_t>(row) * s.chroma_stride,
           cw);
    memcpy(cr + static_cast<size_t>(row) * cp, s.v + static_cast<size_t>(row) * s.chroma_stride,
           cw);
  }
}

void ToUyvy(const YuvSource& s, uint8_t* dst, int pitch) {
  for (int row = 0; row < s.height; ++row) {
    const uint8_t* y = s.y + static_cast<size_t>(row) * s.luma_stride;
    // row / 2 picks the chroma row that each two luma rows share.
    const uint8_t* u = s.u + static_cast<size_t>(row / 2) * s.chroma_stride;
    const uint8_t* v = s.v + static_cast<size_t>(row / 2) * s.chroma_stride;
    uint8_t* d = dst + static_cast<size_t>(row) * pitch;
    // Each 4-byte group holds two luma samples that share one U and one V. A width of 5 gives 2
    // full pairs and one lone pixel.
    const int pairs = s.width / 2;
    for (int i = 0; i < pairs; ++i) {
      d[4 * i + 0] = u[i];
      d[4 * i + 1] = y[2 * i];
      d[4 * i + 2] = v[i];
      d[4 * i + 3] = y[2 * i + 1];
    }
    if (s.width & 1) {  // the last pixel has no partner: repeat it
      // Index `pairs` exists in u and v because the chroma width rounds up: width 5 gives pairs =
      // 2, and the chroma row has samples 0 to 2. Bytes 8 to 11 still fit in the minimum pitch of
      // 12.
      d[4 * pairs + 0] = u[pairs];
      d[4 * pairs + 1] = y[2 * pairs];
      d[4 * pairs + 2] = v[pairs];
      d[4 * pairs + 3] = y[2 * pairs];
    }
  }
}

// --- the reference RGB conversion: per pixel, with the tables ---

void ToRgbReference(const YuvSource& s, bool rgb565, uint8_t* dst, int pitch) {
  const YuvTables& t = GetYuvTables();
  for (int row = 0; row < s.height; ++row) {
    const uint8_t* yr = s.y + static_cast<size_t>(row) * s.luma_stride;
    const uint8_t* ur = s.u + static_cast<size_t>(row / 2) * s.chroma_stride;
    const uint8_t* vr = s.v + static_cast<size_t>(row / 2) * s.chroma_stride;
    uint8_t* d = dst + static_cast<size_t>(row) * pitch;
    for (int x = 0; x < s.width; ++x) {
      // x / 2 takes the chroma sample of the column pair, so pixels 4 and 5 both use sample 2.
      const int y = yr[x], cb = ur[x / 2], cr = vr[x / 2];
      // These sums can leave 0..255. With y = 255 and a chroma sample of 255 (c = 127), cb_to_blue
      // is (int)(1.772 * 127) = 225, so b = 480.
      int b = y + t.cb_to_blue[cb];
      int g = y - t.cr_to_green[cr] - t.cb_to_green[cb];
      int r = y + t.cr_to_red[cr];
      // Red and blue are clamped only from above. A negative value, as low as -179 for red or -226
      // for blue, lands on the tables' zero entries below index 256.
      if (rgb565) {
        if (b > 255) b = 255;
        if (r > 255) r = 255;
        if (g > 255) g = 255;
        if (g < 0) g = 0;
        // The three parts occupy separate bits, so adding them builds the 5-6-5 pixel.
        const uint32_t px = t.red565[r + 256] + t.green565[g + 256] + t.blue565[b + 256];
        // Two pixels a 32-bit word, the left one in the low half (little endian).
        d[2 * x] = static_cast<uint8_t>(px);
        d[2 * x + 1] = static_cast<uint8_t>(px >> 8);
      } else {
        // RGB32 clamps each channel here and writes the bytes in the order blue, green, red, 0.
        d[4 * x + 0] = static_cast<uint8_t>(b < 0 ? 0 : b > 255 ? 255 : b);
        d[4 * x + 1] = static_cast<uint8_t>(g < 0 ? 0 : g > 255 ? 255 : g);
        d[4 * x + 2] = static_cast<uint8_t>(r < 0 ? 0 : r > 255 ? 255 : r);
        d[4 * x + 3] = 0;
      }
    }
  }
}

// --- the fast RGB conversion: chroma terms once per 2 x 2 block ---

inline uint8_t Clamp255(int v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); }

// Clamps each channel like the reference path, so both paths give the same bytes.
inline void PutRgb32(uint8_t* d, int y, int db, int dg, int dr) {
  d[0] = Clamp255(y + db);
  d[1] = Clamp255(y + dg);
  d[2] = Clamp255(y + dr);
  d[3] = 0;
}

inline void PutRgb565(uint8_t* d, int y, int db, int dg, int dr) {
  const unsigned b = Clamp255(y + db), g = Clamp255(y + dg), r = Clamp255(y + dr);
  // Red takes its top 5 bits into bits 11 to 15, green its top 6 into bits 5 to 10, and blue its
  // top 5 into bits 0 to 4. White (255, 255, 255) becomes 0xFFFF, written low byte first.
  const unsigned px = ((r & 0xF8) << 8) | ((g & 0xFC) << 3) | (b >> 3);
  d[0] = static_cast<uint8_t>(px);
  d[1] = static_cast<uint8_t>(px >> 8);
}

// Columns [x, width) of one row pair (y1/d1 null for a lone last row).
template <bool kRgb565>
void RgbRowsPortable(const uint8_t* y0, const uint8_t* y1, const uint8_t* u, const uint8_t* v,
                     uint8_t* d0, uint8_t* d1, int x, int width) {
  const YuvTables& t = GetYuvTables();
  constexpr int kBytes = kRgb565 ? 2 : 4;
  // Each step covers two columns and one chroma sample, so x must be even on entry. The AVX2
  // kernels return a multiple of 32.
  for (; x < width; x += 2) {
    const int cb = u[x / 2], cr = v[x / 2];
    const int db = t.cb_to_blue[cb];
    const int dg = -t.cr_to_green[cr] - t.cb_to_green[cb];
    const int dr = t.cr_to_red[cr];
    // An odd width leaves one last column: with width 5, the step at x = 4 writes only pixel 4.
    const int n = x + 1 < width ? 2 : 1;
    for (int i = 0; i < n; ++i) {
      if constexpr (kRgb565) {
        PutRgb565(d0 + (x + i) * kBytes, y0[x + i], db, dg, dr);
        if (y1) PutRgb565(d1 + (x + i) * kBytes, y1[x + i], db, dg, dr);
      } else {
        PutRgb32(d0 + (x + i) * kBytes, y0[x + i], db, dg, dr);
        if (y1) PutRgb32(d1 + (x + i) * kBytes, y1[x + i], db, dg, dr);
      }
    }
  }
}

template <bool kRgb565>
void ToRgbFast(const YuvSource& s, uint8_t* dst, int pitch, bool avx2) {
  // Rows are taken in pairs that share one chroma row. With height 5, rows 0, 2 and 4 start a
  // step, and the last step has no partner row (pair is false).
  for (int row = 0; row < s.height; row += 2) {
    const uint8_t* y0 = s.y + static_cast<size_t>(row) * s.luma_stride;
    const bool pair = row + 1 < s.height;
    const uint8_t* y1 = pair ? y0 + s.luma_stride : nullptr;
    const uint8_t* u = s.u + static_cast<size_t>(row / 2) * s.chroma_stride;
    const uint8_t* v = s.v + static_cast<size_t>(row / 2) * s.chroma_stride;
    uint8_t* d0 = dst + static_cast<size_t>(row) * pitch;
    uint8_t* d1 = pair ? d0 + pitch : nullptr;
    int x = 0;
    // The kernel converts whole 32-pixel blocks and returns the first column it left. Below 32
    // columns it returns 0, so the portable loop does the whole row.
    if (avx2)
      x = kRgb565 ? Rgb565RowsAvx2(y0, y1, u, v, d0, d1, s.width)
                  : Rgb32RowsAvx2(y0, y1, u, v, d0, d1, s.width);
    RgbRowsPortable<kRgb565>(y0, y1, u, v, d0, d1, x, s.width);
  }
}

}  // namespace

bool CpuHasAvx2() {
  // The function-local static asks the processor once; later calls reuse the answer.
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}

int MinSurfacePitch(SurfaceFormat format, int width) {
  // The width is rounded up to even (5 becomes 6): UYVY needs 12 bytes, I420 needs 6, RGB565 needs
  // 10 and RGB32 needs 20. For I420 the even pitch keeps pitch / 2 at least ChromaWidth, here 3.
  const int even = (width + 1) & ~1;
  switch (format) {
    case kSurfaceUyvy:
      return even * 2;
    case kSurfaceI420:
      return even;
    case kSurfaceRgb565:
      return width * 2;
    case kSurfaceRgb32:
      return width * 4;
    default:
      return 0;
  }
}

// For I420 the two chroma planes add ChromaHeight rows at half pitch: width 5, height 5 and pitch
// 6 give 30 + 2 * 3 * 3 = 48 bytes. The result is 0 for an unknown format or a non-positive height
// or pitch.
size_t SurfaceBytes(SurfaceFormat format, int width, int height, int pitch) {
  if (MinSurfacePitch(format, width) <= 0 || height <= 0 || pitch <= 0) return 0;
  const size_t luma = static_cast<size_t>(height) * pitch;
  if (format == kSurfaceI420)
    return luma + 2 * static_cast<size_t>(ChromaHeight(height)) * (pitch / 2);
  return luma;
}

// When the input is not usable, it returns false before any byte of dst is written.
bool ConvertReference(const YuvSource& src, SurfaceFormat format, uint8_t* dst, int pitch) {
  if (!Usable(src, format, dst, pitch)) return false;
  switch (format) {
    case kSurfaceI420:
      ToI420(src, dst, pitch);
      return true;
    case kSurfaceUyvy:
      ToUyvy(src, dst, pitch);
      return true;
    case kSurfaceRgb565:
      ToRgbReference(src, true, dst, pitch);
      return true;
    case kSurfaceRgb32:
      ToRgbReference(src, false, dst, pitch);
      return true;
    default:
      return false;
  }
}

bool ConvertFast(const YuvSource& src, SurfaceFormat format, uint8_t* dst, int pitch,
                 ConvertPath path) {
  if (!Usable(src, format, dst, pitch)) return false;
  // kAvx2 and kBest both use AVX2 only when the processor reports it, so any request falls back to
  // the portable code on older machines.
  const bool avx2 = path != ConvertPath::kPortable && CpuHasAvx2();
  switch (format) {
    case kSurfaceI420:
      ToI420(src, dst, pitch);
      return true;
    case kSurfaceUyvy:
      ToUyvy(src, dst, pitch);
      return true;
    case kSurfaceRgb565:
      ToRgbFast<true>(src, dst, pitch, avx2);
      return true;
    case kSurfaceRgb32:
      ToRgbFast<false>(src, dst, pitch, avx2);
      return true;
    default:
      return false;
  }
}
