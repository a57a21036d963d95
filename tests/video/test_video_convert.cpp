// Colour conversion: the tables, the surface layouts, and the fast path equal
// to the reference for every luma and chroma combination and on random pictures.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "media/vout/yuv_convert.h"
#include "media/vout/yuv_tables.h"

namespace {

// Owns the three planes of a 4:2:0 picture with optional row padding. Chroma is half the width
// rounded up, so w 5 with chroma_pad 3 gives chroma_stride 6. v is sized from u, which is declared
// and constructed first.
struct Picture {
  int width, height, luma_stride, chroma_stride;
  std::vector<uint8_t> y, u, v;
  Picture(int w, int h, int luma_pad = 0, int chroma_pad = 0)
      : width(w),
        height(h),
        luma_stride(w + luma_pad),
        chroma_stride((w + 1) / 2 + chroma_pad),
        y(static_cast<size_t>(luma_stride) * h),
        u(static_cast<size_t>(chroma_stride) * ((h + 1) / 2)),
        v(u.size()) {}
  // Returns pointers into the owned planes, so the source is usable only while this Picture lives.
  YuvSource Source() const {
    return {y.data(), u.data(), v.data(), luma_stride, chroma_stride, width, height};
  }
};

const SurfaceFormat kAllFormats[] = {kSurfaceUyvy, kSurfaceI420, kSurfaceRgb565, kSurfaceRgb32};
const ConvertPath kFastPaths[] = {ConvertPath::kPortable, ConvertPath::kAvx2};

// Each entry is static_cast<int> of the coefficient times (s - 128), which truncates toward zero:
// -226.8 gives -226, not -227.
TEST(YuvTables, TruncatedTowardZero) {
  const YuvTables& t = GetYuvTables();
  EXPECT_EQ(t.cb_to_blue[0], -226);  // 1.772 * -128 = -226.8
  EXPECT_EQ(t.cb_to_blue[255], 225);
  EXPECT_EQ(t.cb_to_blue[128], 0);
  EXPECT_EQ(t.cb_to_green[0], -44);   // -44.05
  EXPECT_EQ(t.cr_to_green[255], 90);  // 90.69
  EXPECT_EQ(t.cr_to_red[0], -179);    // -179.46
  EXPECT_EQ(t.cr_to_red[129], 1);
  EXPECT_EQ(t.cr_to_red[127], -1);
  for (int s = 0; s < 256; ++s) {
    const int c = s - 128;
    EXPECT_EQ(t.cb_to_blue[s], static_cast<int>(1.772 * c));
    EXPECT_EQ(t.cb_to_green[s], static_cast<int>(0.34414 * c));
    EXPECT_EQ(t.cr_to_green[s], static_cast<int>(0.71414 * c));
    EXPECT_EQ(t.cr_to_red[s], static_cast<int>(1.402 * c));
  }
  // The 565 tables are indexed by value + 256 and clamp before packing: -1 gives 0, while 300 and
  // 511 give the full green and blue fields.
  EXPECT_EQ(t.red565[-1 + 256], 0u);
  EXPECT_EQ(t.red565[255 + 256], 0xF800u);
  EXPECT_EQ(t.green565[0x84 + 256], (0x84u & 0xFC) << 3);
  EXPECT_EQ(t.blue565[0x84 + 256], 0x84u >> 3);
  EXPECT_EQ(t.green565[300 + 256], 0x07E0u);
  EXPECT_EQ(t.blue565[511 + 256], 0x001Fu);
}

TEST(YuvConvert, KnownPixelsAndLayouts) {
  Picture p(4, 2);
  const uint8_t ys[8] = {0, 64, 128, 255, 10, 20, 30, 40};
  memcpy(p.y.data(), ys, 8);
  p.u = {128, 0};
  p.v = {128, 255};

  std::vector<uint8_t> rgb32(4 * 4 * 2);
  ASSERT_TRUE(ConvertReference(p.Source(), kSurfaceRgb32, rgb32.data(), 16));
  // Grey stays grey; pixel 2 with Cb 0, Cr 255: B = 128 - 226, G = 128 + 44 - 90, R = 128 + 178.
  const uint8_t want_row0[16] = {0, 0, 0, 0, 64, 64, 64, 0, 0, 82, 255, 0, 29, 209, 255, 0};
  // Pixel 3 is Y 255 with the same chroma: B 255 - 226 = 29, G 255 + 44 - 90 = 209, and R clamps
  // to 255. The bytes are stored as B, G, R, 0.
  EXPECT_EQ(0, memcmp(rgb32.data(), want_row0, 16));

  std::vector<uint8_t> rgb565(2 * 4 * 2);
  ASSERT_TRUE(ConvertReference(p.Source(), kSurfaceRgb565, rgb565.data(), 8));
  // Pixel 1 is grey 64; as little-endian 565 its low byte is at index 2 and its high byte at index
  // 3.
  EXPECT_EQ(rgb565[2], (((64 & 0xF8) << 8) | ((64 & 0xFC) << 3) | (64 >> 3)) & 0xFF);
  EXPECT_EQ(rgb565[3], (((64 & 0xF8) << 8) | ((64 & 0xFC) << 3) | (64 >> 3)) >> 8);

  std::vector<uint8_t> uyvy(8 * 2);
  ASSERT_TRUE(ConvertReference(p.Source(), kSurfaceUyvy, uyvy.data(), 8));
  // Each pixel pair is U, Y0, V, Y1, using its block's chroma. The second row reuses the only
  // chroma row, so both rows carry Cb 128, Cr 128 and then Cb 0, Cr 255.
  const uint8_t want_uyvy[16] = {128, 0,  128, 64, 0, 128, 255, 255,
                                 128, 10, 128, 20, 0, 30,  255, 40};
  EXPECT_EQ(0, memcmp(uyvy.data(), want_uyvy, 16));

  const int pitch = 8;
  // The buffer is filled with 0xEE so unwritten bytes would show. Each chroma row is pitch / 2 = 4
  // bytes, so Cb starts at 2 x 8 = 16 and Cr at 20.
  std::vector<uint8_t> i420(SurfaceBytes(kSurfaceI420, 4, 2, pitch), 0xEE);
  ASSERT_EQ(i420.size(), 2u * 8 + 2 * 4);
  ASSERT_TRUE(ConvertReference(p.Source(), kSurfaceI420, i420.data(), pitch));
  EXPECT_EQ(0, memcmp(i420.data(), ys, 4));
  EXPECT_EQ(0, memcmp(i420.data() + 8, ys + 4, 4));
  EXPECT_EQ(i420[16], 128);  // Cb after height x pitch
  EXPECT_EQ(i420[17], 0);
  EXPECT_EQ(i420[20], 128);  // Cr height x pitch / 4 later
  EXPECT_EQ(i420[21], 255);
}

// These are refused in turn: no surface format, a pitch of 63 below the 64 bytes a 16-pixel RGB32
// row needs, a null destination, and a luma stride narrower than the width.
TEST(YuvConvert, RefusesUnusableSurfaces) {
  Picture p(16, 16);
  std::vector<uint8_t> dst(16 * 16 * 4);
  EXPECT_FALSE(ConvertReference(p.Source(), kSurfaceNone, dst.data(), 64));
  EXPECT_FALSE(ConvertFast(p.Source(), kSurfaceRgb32, dst.data(), 63));
  EXPECT_FALSE(ConvertFast(p.Source(), kSurfaceRgb32, nullptr, 64));
  YuvSource bad = p.Source();
  bad.luma_stride = 8;
  EXPECT_FALSE(ConvertReference(bad, kSurfaceRgb32, dst.data(), 64));
}

// Every (Y, Cb, Cr) combination: a 4096 x 4096 picture whose 2 x 2 blocks run
// through all 65536 chroma pairs 64 times, with the block's four luma samples
// taking all 256 values over those 64 repeats.
TEST(YuvConvert, FastEqualsReferenceForEveryValue) {
  // There are 2048 x 2048 = 4,194,304 blocks, which is 64 x 65536. The low 16 bits of the block
  // index choose the Cb, Cr pair and the high bits choose the round, so luma takes round x 4 + i,
  // covering 0 to 255.
  const int kSide = 4096;
  Picture p(kSide, kSide);
  for (int by = 0; by < kSide / 2; ++by)
    for (int bx = 0; bx < kSide / 2; ++bx) {
      const uint32_t block = static_cast<uint32_t>(by) * (kSide / 2) + bx;
      const uint32_t pair = block & 0xFFFF, round = block >> 16;
      p.u[by * p.chroma_stride + bx] = static_cast<uint8_t>(pair & 0xFF);
      p.v[by * p.chroma_stride + bx] = static_cast<uint8_t>(pair >> 8);
      for (int i = 0; i < 4; ++i)
        p.y[(2 * by + i / 2) * p.luma_stride + 2 * bx + i % 2] =
            static_cast<uint8_t>(round * 4 + i);
    }
  for (SurfaceFormat f : {kSurfaceRgb565, kSurfaceRgb32}) {
    // Only the RGB surfaces are checked here, each at its minimum pitch.
    const int pitch = MinSurfacePitch(f, kSide);
    std::vector<uint8_t> want(SurfaceBytes(f, kSide, kSide, pitch));
    std::vector<uint8_t> got(want.size());
    ASSERT_TRUE(ConvertReference(p.Source(), f, want.data(), pitch));
    for (ConvertPath path : kFastPaths) {
      // got is refilled before each path, so one path's output cannot pass the next path's
      // comparison.
      std::fill(got.begin(), got.end(), 0xAB);
      ASSERT_TRUE(ConvertFast(p.Source(), f, got.data(), pitch, path));
      EXPECT_TRUE(want == got) << "format " << f << " path " << static_cast<int>(path);
    }
  }
}

TEST(YuvConvert, FastEqualsReferenceOnRandomPictures) {
  std::mt19937 rng(2024);
  for (int i = 0; i < 60; ++i) {
    // Sizes run from 1 to 200 by 1 to 40, odd ones included, with random row padding of up to 39
    // luma and 19 chroma bytes.
    const int w = 1 + static_cast<int>(rng() % 200), h = 1 + static_cast<int>(rng() % 40);
    Picture p(w, h, static_cast<int>(rng() % 40), static_cast<int>(rng() % 20));
    for (auto* plane : {&p.y, &p.u, &p.v})
      for (auto& b : *plane) b = static_cast<uint8_t>(rng());
    for (SurfaceFormat f : kAllFormats) {
      // The pitch gets an even extra of 0 to 46 bytes beyond the minimum.
      const int pitch = MinSurfacePitch(f, w) + 2 * static_cast<int>(rng() % 24);
      const size_t bytes = SurfaceBytes(f, w, h, pitch);
      // Both buffers start as 0xAB, so a byte one conversion skips compares equal only if the
      // other path skips it too.
      std::vector<uint8_t> want(bytes, 0xAB), got(bytes);
      ASSERT_TRUE(ConvertReference(p.Source(), f, want.data(), pitch));
      for (ConvertPath path : kFastPaths) {
        std::fill(got.begin(), got.end(), 0xAB);
        ASSERT_TRUE(ConvertFast(p.Source(), f, got.data(), pitch, path));
        ASSERT_TRUE(want == got) << w << "x" << h << " format " << f << " path "
                                 << static_cast<int>(path);
      }
      // Byte 4 x w is the first padding byte of row 0.
      if (f == kSurfaceRgb32 && pitch > 4 * w) {
        EXPECT_EQ(want[4 * w], 0xAB);  // the pitch's padding is left alone
      }
    }
  }
}

}  // namespace
