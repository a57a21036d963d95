// The Qt canvas carries out the paint decisions exactly: channel arithmetic
// of the bevel, white left out of transparent copies, pattern origin, text.
#include "ui/qt_skin_canvas.h"

#include <gtest/gtest.h>

#include <QImage>

#include "tests/ui/skin_files.h"
#include "ui/core/skin_desc.h"

namespace {

// Makes a 20 x 10 image filled with one opaque grey, so every channel starts at v.
QImage Grey(int v) {
  QImage img(20, 10, QImage::Format_ARGB32_Premultiplied);
  img.fill(QColor(v, v, v));
  return img;
}

TEST(QtSkinCanvas, AdjustPixelsAddsAndSubtractsWithClamping) {
  struct {
    int start, delta, expected;
  } cases[] = {{100, 30, 130}, {100, -20, 80}, {250, 20, 255},
               {10, -20, 0},   {0, 15, 15},    {255, -5, 250}};
  // Each case adds delta to all three channels inside the rectangle and clamps to 0..255, so 250 +
  // 20 gives 255 and 10 - 20 gives 0.
  for (const auto& c : cases) {
    QImage img = Grey(c.start);
    {
      QPainter p(&img);
      SkinPixmapCache cache;
      QtSkinCanvas canvas(p, cache, 96);
      canvas.AdjustPixels({2, 2, 5, 5}, c.delta);
    }
    EXPECT_EQ(img.pixelColor(3, 3), QColor(c.expected, c.expected, c.expected))
        << c.start << c.delta;
    EXPECT_EQ(img.pixelColor(6, 6), QColor(c.start, c.start, c.start));  // outside untouched
  }
}

TEST(QtSkinCanvas, TransparentBlitLeavesWhiteOut) {
  SkinBitmap bmp = SolidBitmap(4, 4, 0xFFFFFF);
  // Every pixel is white except the first, which gets an opaque colour.
  bmp.pixels[0] = 0xFF102030;
  QImage img = Grey(50);
  {
    QPainter p(&img);
    SkinPixmapCache cache;
    QtSkinCanvas canvas(p, cache, 96);
    // The transparent copy at (1, 1) skips white and keeps the grey underneath. The opaque copy at
    // (10, 1) draws white, and its 2 x 2 size stops at x = 11.
    canvas.Blit(bmp, 1, 1, 4, 4, true);
    canvas.Blit(bmp, 10, 1, 2, 2, false);
  }
  EXPECT_EQ(img.pixelColor(1, 1), QColor(0x10, 0x20, 0x30));
  EXPECT_EQ(img.pixelColor(2, 2), QColor(50, 50, 50));      // white left out
  EXPECT_EQ(img.pixelColor(11, 2), QColor(255, 255, 255));  // opaque copy
  EXPECT_EQ(img.pixelColor(12, 2), QColor(50, 50, 50));     // only the 2 x 2 part
}

TEST(QtSkinCanvas, PatternStartsAtTheRectangle) {
  SkinBitmap bmp = SolidBitmap(2, 1, 0x000000);
  bmp.pixels[1] = 0xFFFFFFFF;  // black, white
  QImage img = Grey(50);
  {
    QPainter p(&img);
    SkinPixmapCache cache;
    QtSkinCanvas canvas(p, cache, 96);
    // The black, white pattern is tiled from the rectangle's own left edge, so x = 3 is black, 4
    // white and 5 black again. x = 9 is the right edge of {3, 0, 9, 2}, lies outside and stays
    // grey.
    canvas.FillPattern(bmp, {3, 0, 9, 2});
  }
  EXPECT_EQ(img.pixelColor(3, 0), QColor(0, 0, 0));
  EXPECT_EQ(img.pixelColor(4, 0), QColor(255, 255, 255));
  EXPECT_EQ(img.pixelColor(5, 1), QColor(0, 0, 0));
  EXPECT_EQ(img.pixelColor(9, 0), QColor(50, 50, 50));
}

TEST(QtSkinCanvas, ColoursFontsAndAlignment) {
  // A colour reference keeps red in the low byte: 0x277FFF gives red 0xFF, green 0x7F, blue 0x27.
  EXPECT_EQ(ColorFromColorRef(0x277FFF), QColor(0xFF, 0x7F, 0x27));
  skin::FontItem f{"title", "DejaVu Sans", 120, true, false, true};
  const QFont font = FontFromItem(f, 96);
  EXPECT_EQ(font.pixelSize(), 16);  // 96 * 120 / 720
  EXPECT_TRUE(font.underline());
  EXPECT_TRUE(font.italic());
  // Only horizontal alignment carries over; vertical centre and bottom both come out as AlignTop.
  EXPECT_EQ(QtAlignmentFromFormat(0), Qt::AlignLeft | Qt::AlignTop);
  EXPECT_EQ(QtAlignmentFromFormat(skin::kAlignCenter | skin::kAlignVCenter),
            Qt::AlignHCenter | Qt::AlignTop);
  EXPECT_EQ(QtAlignmentFromFormat(skin::kAlignRight | skin::kAlignBottom),
            Qt::AlignRight | Qt::AlignTop);
}

TEST(QtSkinCanvas, TextIsDrawnInItsColour) {
  QImage img(80, 30, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::black);
  {
    QPainter p(&img);
    SkinPixmapCache cache;
    QtSkinCanvas canvas(p, cache, 96);
    // By the byte order above, 0x0000FF is pure red; the scan below only checks that some drawn
    // pixel has that colour, not where it is.
    canvas.DrawText({"f", "DejaVu Sans", 160}, 0x0000FF, {0, 0, 80, 30}, 0, "MMM");
  }
  bool red = false;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (img.pixelColor(x, y) == QColor(255, 0, 0)) red = true;
  EXPECT_TRUE(red);
}

}  // namespace
