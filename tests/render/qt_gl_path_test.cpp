// The OpenGL drawing path under a private Xvfb (Mesa's software renderer,
// forced with $ZORVIX_VIDEO_PATH=gl): the shader's colours match the raster
// conversion within rounding.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>
#include <thread>

#include "media/decode/video_dec_ddraw.h"
#include "platform/qt/qt_video.h"
#include "platform/qt/video_widget.h"
#include "tests/render/render_test_support.h"
#include "tests/render/xvfb_display.h"

namespace {

TEST(QtGlPathTest, ShaderColoursMatchTheRasterConversion) {
  XvfbDisplay display;
  if (!display.Ready()) GTEST_SKIP() << "no Xvfb";
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  setenv("ZORVIX_VIDEO_PATH", "gl", 1);
  int argc = 1;
  char name[] = "test_qt_gl_path";
  char* argv[] = {name, nullptr};
  QApplication app(argc, argv);
  const QtVideoInfo info = InstallQtVideo();
  if (info.path != VideoPath::kOpenGl) GTEST_SKIP() << "no OpenGL on this display";
  EXPECT_TRUE(IsSoftwareGlRenderer(info.gl_renderer)) << info.gl_renderer;

  const std::vector<AccessUnit> units = EncodeTestStream(StreamSpec(false, 176, 144, 4));
  ASSERT_FALSE(units.empty());
  {
    VideoWidget widget;
    widget.resize(176, 144);
    widget.show();
    for (int i = 0; i < 20; ++i) QApplication::processEvents();
    CVideoDecDDraw dec(widget.Handle());
    std::thread([&] {
      for (const AccessUnit& u : units)
        dec.DecodeAndShow(CODEC_H264, u.data(), u.size(), kDisplayKeepAspect);
    }).join();
    for (int i = 0; i < 20; ++i) QApplication::processEvents();

    const QImage shot = widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const RgbPicture want = ReferenceRgb(units, false);
    ASSERT_EQ(shot.width(), 176);
    int worst = 0;
    for (int y = 1; y < 143; y += 5) {
      for (int x = 1; x < 175; x += 3) {
        const uint8_t* px = want.pixels.data() + (static_cast<size_t>(y) * 176 + x) * 4;
        const QRgb got = shot.pixel(x, y);
        worst = std::max({worst, std::abs(qRed(got) - px[2]), std::abs(qGreen(got) - px[1]),
                          std::abs(qBlue(got) - px[0])});
      }
    }
    // Texture filtering of the half-size chroma and float arithmetic against
    // the tables' truncation: a few steps at most (3 seen).
    EXPECT_LE(worst, 5);
  }
}

}  // namespace
