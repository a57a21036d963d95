// Offscreen video surfaces: sizes, pitch, black fill, and the conversion
// writing into a locked surface of each format.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "media/vout/yuv_convert.h"
#include "platform/video_surface.h"

namespace {

// Sizes mix odd dimensions (175x99, where half-size chroma rounds up to 88x50), a 1920x1080 RGB565
// surface and a one-row RGB32 one.
TEST(VideoSurface, EachFormatLocksWithPointerAndPitch) {
  struct Case {
    int format;
    int width, height;
  } cases[] = {{kVideoSurfaceUyvy, 175, 99},
               {kVideoSurfaceI420, 175, 99},
               {kVideoSurfaceRgb565, 1920, 1080},
               {kVideoSurfaceRgb32, 33, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    auto s = VideoSurface::Create(c.format, c.width, c.height);
    ASSERT_TRUE(s);
    const auto format = static_cast<SurfaceFormat>(c.format);
    EXPECT_GE(s->Pitch(), MinSurfacePitch(format, c.width));
    EXPECT_EQ(s->Pitch() % VideoSurface::kPitchAlign, 0);
    EXPECT_GE(s->Bytes(), SurfaceBytes(format, c.width, c.height, s->Pitch()));

    // Grey source: luma 200 and neutral chroma 128, with one chroma buffer passed as both U and V
    // at half width and height rounded up.
    std::vector<uint8_t> y(c.width * c.height, 200),
        uv(((c.width + 1) / 2) * ((c.height + 1) / 2), 128);
    const YuvSource src{y.data(),          uv.data(), uv.data(), c.width,
                        (c.width + 1) / 2, c.width,   c.height};
    {
      VideoSurfaceLock lock(*s);
      ASSERT_NE(lock.bits(), nullptr);
      EXPECT_EQ(reinterpret_cast<uintptr_t>(lock.bits()) % VideoSurface::kPitchAlign, 0u);
      EXPECT_EQ(lock.pitch(), s->Pitch());
      if (c.format == kVideoSurfaceRgb32) {
        EXPECT_EQ(lock.bits()[0], 0);  // black
      }
      if (c.format == kVideoSurfaceI420) {
        // Right after Create, the byte just past a luma plane of height rows at this pitch is
        // expected to hold neutral chroma 128.
        EXPECT_EQ(lock.bits()[s->Pitch() * c.height], 128);  // neutral chroma
      }
      ASSERT_TRUE(ConvertFast(src, format, lock.bits(), lock.pitch()));
      // UYVY puts U before the first luma, so its first Y is byte 1; the other formats are checked
      // at byte 0.
      const uint8_t first = lock.bits()[c.format == kVideoSurfaceUyvy ? 1 : 0];
      EXPECT_EQ(first,
                c.format == kVideoSurfaceRgb565 ? ((200 >> 3) | ((200 & 0xFC) << 3)) & 0xFF : 200);
    }
    // The block above has already ended the first lock, so Clear and the second lock run on an
    // unlocked surface.
    s->Clear();
    VideoSurfaceLock lock(*s);
    EXPECT_EQ(lock.bits()[c.format == kVideoSurfaceUyvy ? 1 : 0], 0);
  }
}

TEST(VideoSurface, RefusesUnknownFormatsAndSizes) {
  // Format ids 0 and 5, a zero width, a negative height and kMaxSide + 1 each make Create return
  // null.
  EXPECT_FALSE(VideoSurface::Create(0, 16, 16));
  EXPECT_FALSE(VideoSurface::Create(5, 16, 16));
  EXPECT_FALSE(VideoSurface::Create(kVideoSurfaceRgb32, 0, 16));
  EXPECT_FALSE(VideoSurface::Create(kVideoSurfaceRgb32, 16, -1));
  EXPECT_FALSE(VideoSurface::Create(kVideoSurfaceRgb32, VideoSurface::kMaxSide + 1, 16));
}

}  // namespace
