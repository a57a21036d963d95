// CVToolbar over Qt: real mouse events on the offscreen platform reach the
// tracker, clicks become button events or posted commands, and the tooltip
// window appears after the delay.
#include <gtest/gtest.h>

#include <QPainter>
#include <QTest>

#include "ui/core/button_words.h"
#include "ui/tooltip_wnd.h"
#include "ui/vtoolbar.h"

namespace {

using namespace vbutton;

// Three 40 x 40 buttons in a row: push, check, disabled push.
class TestBar : public CVToolbar {
 public:
  TestBar() { resize(200, 60); }

  int GetButtonState(int i) override { return states[i]; }
  int GetButtonStyle(int i) override { return i == 1 ? kCheck : kPush; }
  int GetButtonCount() override { return 3; }
  bool PtInButton(int i, SkinPoint p) override { return Rect(i).Contains(p); }
  int HitTest(SkinPoint p) override {
    for (int i = 0; i < 3; ++i)
      if (PtInButton(i, p)) return i;
    return -1;
  }
  void DrawButton(QPainter& dc, int i, int look) override {}
  std::string GetButtonTip(int i) override { return "Snapshot"; }
  void SetButtonStateBits(int i, int bits) override { states[i] |= bits; }
  void ClearButtonStateBits(int i, int bits) override { states[i] &= ~bits; }
  void OnButtonEvent(int i, int e) override {
    events.push_back({i, e});
    if (forward) CVToolbar::OnButtonEvent(i, e);
  }
  void OnCommand(int id) override { commands.push_back(id); }

  static SkinRect Rect(int i) { return {10 + 50 * i, 10, 50 + 50 * i, 50}; }
  static QPoint Middle(int i) { return {30 + 50 * i, 30}; }

  int states[3] = {kEnabled, kEnabled, 0};
  std::vector<std::pair<int, int>> events;
  std::vector<int> commands;
  bool forward = false;
};

// Qt drops a move to the point where the last one ended, so every hover
// starts from a point outside the buttons.
void Hover(TestBar& bar, int i) {
  QTest::mouseMove(&bar, {2, 2});
  QTest::mouseMove(&bar, TestBar::Middle(i));
}

TEST(VToolbarWidget, ClickReportsOneEventAndLeavesHoverLook) {
  TestBar bar;
  bar.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
  Hover(bar, 0);
  EXPECT_EQ(bar.ShownLook(0), kLookHover);
  QTest::mouseClick(&bar, Qt::LeftButton, {}, TestBar::Middle(0));
  ASSERT_EQ(bar.events.size(), 1u);
  EXPECT_EQ(bar.events[0], std::make_pair(0, kEventClicked));
  EXPECT_EQ(bar.ShownLook(0), kLookHover);
  EXPECT_EQ(bar.ShownLook(1), kLookNormal);
  EXPECT_EQ(bar.ShownLook(2), kLookDisabled);
}

TEST(VToolbarWidget, CheckButtonTogglesAndDisabledIgnoresClicks) {
  TestBar bar;
  bar.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
  Hover(bar, 1);
  QTest::mouseClick(&bar, Qt::LeftButton, {}, TestBar::Middle(1));
  EXPECT_EQ(bar.states[1], kEnabled | kChecked);
  EXPECT_EQ(bar.ShownLook(1), kLookPressed);
  Hover(bar, 2);
  QTest::mouseMove(&bar, TestBar::Middle(2) + QPoint(1, 0));
  QTest::mouseClick(&bar, Qt::LeftButton, {}, TestBar::Middle(2));
  ASSERT_EQ(bar.events.size(), 1u);
  EXPECT_EQ(bar.events[0], std::make_pair(1, kEventClicked));
}

TEST(VToolbarWidget, DefaultHandlerPostsTheCommand) {
  TestBar bar;
  bar.forward = true;
  bar.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
  Hover(bar, 0);
  QTest::mouseClick(&bar, Qt::LeftButton, {}, TestBar::Middle(0));
  EXPECT_TRUE(bar.commands.empty());  // posted, not sent
  QCoreApplication::processEvents();
  EXPECT_EQ(bar.commands, std::vector<int>{0});
}

TEST(VToolbarWidget, LeavingTheWindowEndsTheHover) {
  TestBar bar;
  bar.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
  Hover(bar, 0);
  EXPECT_EQ(bar.tracker().current(), 0);
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(&bar, &leave);
  EXPECT_EQ(bar.tracker().current(), -1);
  EXPECT_EQ(bar.ShownLook(0), kLookNormal);
}

TEST(VToolbarWidget, PressPassedOnByAChildClicksOnlyWhatIsUnderIt) {
  // The cursor jumps from button 0 into a child that does not use presses
  // (the window never sees a move in between); the child's press reaches
  // the window away from every button and must click nothing.
  TestBar bar;
  QWidget child(&bar);
  child.setGeometry(160, 0, 40, 60);
  bar.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
  Hover(bar, 0);
  ASSERT_EQ(bar.tracker().current(), 0);
  QTest::mouseClick(&child, Qt::LeftButton, {}, QPoint(20, 30));
  EXPECT_TRUE(bar.events.empty());
  EXPECT_EQ(bar.ShownLook(0), kLookNormal);

  // Straight from button 0 to a press on button 1: button 1 is clicked.
  Hover(bar, 0);
  QTest::mouseClick(&bar, Qt::LeftButton, {}, TestBar::Middle(1));
  ASSERT_EQ(bar.events.size(), 1u);
  EXPECT_EQ(bar.events[0], std::make_pair(1, kEventClicked));
}

TEST(VToolbarWidget, TooltipAppearsAfterTheDelayAndGoesOnPress) {
  TestBar bar;
  bar.EnableToolTips(true);
  bar.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
  Hover(bar, 0);
  ASSERT_NE(bar.tip_window(), nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return bar.tip_window()->isVisible(); }, 5000));
  EXPECT_EQ(bar.tip_window()->text(), "Snapshot");
  QTest::mousePress(&bar, Qt::LeftButton, {}, TestBar::Middle(0));
  EXPECT_FALSE(bar.tip_window()->isVisible());
  QTest::mouseRelease(&bar, Qt::LeftButton, {}, TestBar::Middle(0));
}

TEST(ToolTipWnd, TimeoutHidesTheTip) {
  QWidget owner;
  CToolTipWnd tip(&owner);
  tip.ShowTip("Record", QPoint(10, 10), 50);
  EXPECT_TRUE(tip.isVisible());
  EXPECT_EQ(tip.pos(), QPoint(10, 30));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !tip.isVisible(); }, 5000));
}

}  // namespace
