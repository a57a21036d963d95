// CBmpbtnContainer on the offscreen platform: a small skin is loaded, laid
// out, painted (pixels read back from a grab) and clicked.
#include "ui/bmpbtn_container.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QTest>

#include "tests/ui/skin_files.h"
#include "ui/core/button_words.h"

namespace {

using namespace vbutton;

// Colours are written as 0xRRGGBB so that QColor::fromRgb in Rgb turns them into the expected
// pixels.
constexpr uint32_t kBackground = 0x202020;
constexpr uint32_t kNormal = 0x0000FF;
constexpr uint32_t kPressed = 0x00FF00;
constexpr uint32_t kHover = 0xFF0000;
constexpr uint32_t kDisabled = 0x808080;

// Records each button event as an (id, event) pair, and each text item with the pen colour in use,
// instead of drawing the text.
class Skinned : public CBmpbtnContainer {
 public:
  void OnButtonEvent(int index, int event) override {
    events.push_back({IdFromIndex(index), event});
  }
  void DrawTextItem(QPainter& dc, int id, const QRect& rect, uint32_t format) override {
    text_items.push_back(id);
    text_color = dc.pen().color();
  }
  std::vector<std::pair<int, int>> events;
  std::vector<int> text_items;
  QColor text_color;
};

class ContainerTest : public ::testing::Test {
 protected:
  // The skin is laid out for 400x300. Button 1003 is anchored right, 1002 is a check button
  // without a pressed image, 1004 has no enabled state, and control 3001 stretches with the window
  // height.
  void SetUp() override {
    WriteSolidBmp(dir_, "n.bmp", kNormal, 40, 40);
    WriteSolidBmp(dir_, "p.bmp", kPressed, 40, 40);
    WriteSolidBmp(dir_, "h.bmp", kHover, 40, 40);
    WriteSolidBmp(dir_, "d.bmp", kDisabled, 40, 40);
    WriteFile(dir_.file("gui.desc"),
              "[basic]\nwidth=400\nheight=300\n"
              "[button]\n"
              "1003, n, p, h, d, 350, 10, 40, 40, button, enabled, AnchorRight\n"
              "1002, n, , h, d, 10, 10, 40, 40, check, enabled, AnchorLeft|AnchorTop\n"
              "1004, n, p, h, d, 60, 10, 40, 40, button, , AnchorLeft\n"
              "[static]\n"
              "colorblock, 0x202020, 0, 0, 400, 300, AnchorAll\n"
              "control, 3001, 10, 60, 200, 290, AnchorTop|AnchorBottom\n"
              "text, 77, 10, 290, 100, 300, , account, 0x00FF00\n");
  }
  static QColor Rgb(uint32_t rgb) { return QColor::fromRgb(rgb); }
  // Reads one pixel from a grab of the whole widget, so the check sees what was actually painted.
  static QColor Pixel(QWidget& w, int x, int y) { return w.grab().toImage().pixelColor(x, y); }

  TempDir dir_;
};

TEST_F(ContainerTest, LoadsLaysOutAndPaints) {
  Skinned w;
  ASSERT_TRUE(w.LoadDesc(dir_.file("gui.desc")));
  QWidget* list = new QWidget(&w);
  // Binding the child widget to id 3001 lets FindControl find it and lets layout move it with that
  // control's rectangle.
  CBmpbtnContainer::SetControlId(list, 3001);
  EXPECT_EQ(w.FindControl(3001), list);
  w.resize(600, 400);
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));

  SkinRect r;
  uint32_t anchors = 0;
  ASSERT_TRUE(w.GetButtonRect(w.IndexFromId(1003), &r, &anchors));
  // At width 600, the right-anchored button moves by 600 - 400 = 200, from x 350 to 550, and keeps
  // its 40-pixel size.
  EXPECT_EQ(r, (SkinRect{550, 10, 590, 50}));
  // The control's rectangle, 10,60 to 200,290, stretches down by 400 - 300 = 100, giving 190 by
  // 330 at 10,60.
  EXPECT_EQ(list->geometry(), QRect(10, 60, 190, 330));

  EXPECT_EQ(Pixel(w, 300, 200), Rgb(kBackground));
  EXPECT_EQ(Pixel(w, 560, 20), Rgb(kNormal));
  // Button 1004 was loaded without the enabled state, so it shows its disabled image.
  EXPECT_EQ(Pixel(w, 70, 20), Rgb(kDisabled));
  ASSERT_FALSE(w.text_items.empty());  // once per paint
  EXPECT_EQ(w.text_items.back(), 77);
  EXPECT_EQ(w.text_color, Rgb(0x00FF00));  // 0x00BBGGRR: green either way
}

TEST_F(ContainerTest, HoverClickAndState) {
  Skinned w;
  ASSERT_TRUE(w.LoadDesc(dir_.file("gui.desc")));
  w.resize(400, 300);
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  // Moving off first makes the move onto the button a fresh entry, so the hover image appears.
  QTest::mouseMove(&w, {200, 200});
  QTest::mouseMove(&w, {370, 30});
  EXPECT_EQ(Pixel(w, 370, 30), Rgb(kHover));
  QTest::mousePress(&w, Qt::LeftButton, {}, {370, 30});
  EXPECT_EQ(Pixel(w, 370, 30), Rgb(kPressed));
  QTest::mouseRelease(&w, Qt::LeftButton, {}, {370, 30});
  // A press and release on 1003 report one clicked event with its id, and the button returns to
  // the hover image.
  EXPECT_EQ(w.events, (std::vector<std::pair<int, int>>{{1003, kEventClicked}}));
  EXPECT_EQ(Pixel(w, 370, 30), Rgb(kHover));

  // The check button has no pressed image: once checked it keeps the picture
  // drawn last, the normal one drawn when the press ended.
  QTest::mouseMove(&w, {200, 200});
  QTest::mouseMove(&w, {30, 30});
  QTest::mouseClick(&w, Qt::LeftButton, {}, {30, 30});
  // One click leaves 1002 both enabled and checked.
  EXPECT_EQ(w.GetButtonState(w.IndexFromId(1002)), kEnabled | kChecked);
  EXPECT_EQ(Pixel(w, 30, 30), Rgb(kNormal));

  // Program changes: enable, hide, show.
  const int i1004 = w.IndexFromId(1004);
  // Enabling 1004 switches it to the normal image. Hiding it removes it from hit testing and
  // uncovers the background.
  w.EnableButton(i1004, true);
  EXPECT_EQ(Pixel(w, 80, 30), Rgb(kNormal));
  w.ShowButton(i1004, false);
  EXPECT_EQ(w.HitTest({80, 30}), -1);
  EXPECT_EQ(Pixel(w, 80, 30), Rgb(kBackground));
  w.ShowButton(i1004, true);
  EXPECT_EQ(Pixel(w, 80, 30), Rgb(kNormal));
}

TEST_F(ContainerTest, StaticsAndTheirRectangles) {
  Skinned w;
  ASSERT_TRUE(w.LoadDesc(dir_.file("gui.desc")));
  QWidget* list = new QWidget(&w);
  CBmpbtnContainer::SetControlId(list, 3001);
  w.resize(400, 300);
  const int index = w.FindStatic(3001);
  // The control is the second static entry, after the colour block.
  ASSERT_EQ(index, 1);
  EXPECT_EQ(w.GetStaticData(index), 3001);
  EXPECT_EQ(w.GetStaticData(99), -1);
  // SetStaticRect moves the bound widget: right 150 and bottom 120 give a 50 by 20 geometry at
  // 100,100. Out-of-range indexes return false or -1.
  ASSERT_TRUE(w.SetStaticRect(index, {100, 100, 150, 120}, 0));
  EXPECT_EQ(list->geometry(), QRect(100, 100, 50, 20));
  EXPECT_FALSE(w.SetStaticRect(99, {}, 0));
  SkinRect r;
  uint32_t flags = 1;
  ASSERT_TRUE(w.GetStaticRect(index, &r, &flags));
  // flags starts at 1, so this shows that GetStaticRect writes the control's flags, which are 0
  // here.
  EXPECT_EQ(flags, 0u);
  EXPECT_FALSE(w.GetStaticRect(-1, &r, nullptr));
}

TEST_F(ContainerTest, MissingDescriptionGivesAnEmptyWindow) {
  Skinned w;
  EXPECT_FALSE(w.LoadDesc(dir_.file("absent.desc")));
  EXPECT_EQ(w.GetButtonCount(), 0);
  w.resize(100, 100);
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  // Without a description nothing is painted, and the grab shows black.
  EXPECT_EQ(Pixel(w, 50, 50), QColor(Qt::black));
}

// When the window already has its size, LoadDesc lays out at once, giving the same right-anchored
// rectangle as a resize after loading.
TEST_F(ContainerTest, LoadingAfterTheWindowHasItsSizeLaysOutAtOnce) {
  Skinned w;
  w.resize(600, 400);
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  ASSERT_TRUE(w.LoadDesc(dir_.file("gui.desc")));
  SkinRect r;
  ASSERT_TRUE(w.GetButtonRect(w.IndexFromId(1003), &r, nullptr));
  EXPECT_EQ(r, (SkinRect{550, 10, 590, 50}));
}

}  // namespace
