// The button state machine as a table: a row of buttons, a script of mouse
// and window events, and the looks drawn, the events reported and the final
// state words that must come out.
#include "ui/core/button_tracker.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "ui/core/button_words.h"

namespace {

using namespace vbutton;

struct TestButton {
  SkinRect rect;
  int state;
  int style;
};

// Buttons side by side, each 10 pixels wide: the x of the middle of button i is 10 * i + 5.
std::vector<TestButton> Row() {
  auto at = [](int i) { return SkinRect{10 * i, 0, 10 * i + 10, 10}; };
  return {
      {at(0), kEnabled, kPush},                               // 0 push
      {at(1), kEnabled, kTrack},                              // 1 track
      {at(2), kEnabled, kCheck},                              // 2 check
      {at(3), kEnabled, RadioStyle(1)},                       // 3 radio, group 1
      {at(4), kEnabled | kChecked, RadioStyle(1)},            // 4 radio, group 1, checked
      {at(5), 0, kPush},                                      // 5 disabled push
      {at(6), kEnabled | kHidden, kPush},                     // 6 hidden push
      {at(7), kEnabled | kChecked, RadioStyle(0)},            // 7 radio, group 0, checked
      {at(8), kEnabled | kHidden | kChecked, RadioStyle(1)},  // 8 hidden radio of group 1
  };
}

class RecordingHost : public ButtonHost {
 public:
  explicit RecordingHost(std::vector<TestButton> b) : buttons(std::move(b)) {}

  int GetButtonState(int i) override { return buttons[i].state; }
  int GetButtonStyle(int i) override { return buttons[i].style; }
  int GetButtonCount() override { return static_cast<int>(buttons.size()); }
  void OnButtonEvent(int i, int e) override { Log(&events, i, e); }
  bool PtInButton(int i, SkinPoint p) override {
    return !(buttons[i].state & kHidden) && buttons[i].rect.Contains(p);
  }
  int HitTest(SkinPoint p) override {
    for (int i = 0; i < GetButtonCount(); ++i)
      if (PtInButton(i, p)) return i;
    return -1;
  }
  std::string GetButtonTip(int i) override { return "tip" + std::to_string(i); }
  void SetButtonStateBits(int i, int bits) override { buttons[i].state |= bits; }
  void ClearButtonStateBits(int i, int bits) override { buttons[i].state &= ~bits; }
  void InvalidateButton(int i) override { Log(&looks, i, -1); }
  void ShowButtonLook(int i, int look) override { Log(&looks, i, look); }
  void CaptureMouse() override { captured = true; }
  void ReleaseMouse() override { captured = false; }
  void StartTipTimer(int ms) override { timer_ms = ms; }
  void StopTipTimer() override { timer_ms = 0; }
  SkinPoint CursorPos() override { return cursor; }
  void ShowTipAtCursor(const std::string& text) override { tip = text; }
  void HideTip() override { tip.clear(); }

  static void Log(std::string* out, int i, int v) {
    if (!out->empty()) *out += ' ';
    *out += std::to_string(i) + ":" + (v < 0 ? std::string("inv") : std::to_string(v));
  }

  std::vector<TestButton> buttons;
  std::string looks;   // "index:look ..." in drawing order; "index:inv" for an invalidation
  std::string events;  // "index:event ..."
  bool captured = false;
  int timer_ms = 0;
  std::string tip;
  SkinPoint cursor{-1, -1};
};

// Script words: "m X" mouse move to (X, 5); "d" left down; "u" left up;
// "t" tooltip timer; "c" capture lost; "x" cancel mode; "tips" tooltips on;
// "check I" / "uncheck I", "enable I" / "disable I", "show I" / "hide I".
void Play(ButtonTracker& tracker, RecordingHost& host, const std::string& script) {
  std::istringstream in(script);
  std::string word;
  while (in >> word) {
    int n = 0;
    if (word == "m") {
      in >> n;
      host.cursor = {n, 5};
      tracker.OnMouseMove(host.cursor);
    } else if (word == "d") {
      tracker.OnLButtonDown();
    } else if (word == "u") {
      tracker.OnLButtonUp();
    } else if (word == "t") {
      tracker.OnTipTimer();
    } else if (word == "c") {
      tracker.OnCaptureChanged();
    } else if (word == "x") {
      tracker.OnCancelMode();
    } else if (word == "tips") {
      tracker.EnableToolTips(true);
    } else if (in >> n; word == "check" || word == "uncheck") {
      tracker.CheckButton(n, word == "check");
    } else if (word == "enable" || word == "disable") {
      tracker.EnableButton(n, word == "enable");
    } else if (word == "show" || word == "hide") {
      tracker.ShowButton(n, word == "show");
    } else {
      FAIL() << "unknown script word " << word;
    }
  }
}

struct Case {
  const char* name;
  const char* script;
  const char* looks;
  const char* events;
  // Optional: "index=state" pairs checked after the script.
  std::vector<std::pair<int, int>> states = {};

  // Test names already say which case failed; print just that.
  void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }
};

class ButtonTrackerTable : public ::testing::TestWithParam<Case> {};

TEST_P(ButtonTrackerTable, LooksEventsAndStates) {
  const Case& c = GetParam();
  RecordingHost host(Row());
  ButtonTracker tracker(host);
  Play(tracker, host, c.script);
  EXPECT_EQ(host.looks, c.looks) << c.script;
  EXPECT_EQ(host.events, c.events) << c.script;
  for (auto [index, state] : c.states)
    EXPECT_EQ(host.buttons[index].state, state) << "button " << index;
}

// A press draws look 1; the release gives up the capture, which draws the
// state's look, before the button reacts.
const Case kCases[] = {
    {"PushClick", "m 5 d u", "0:2 0:1 0:0 0:2", "0:3"},
    {"PushDragOutAndBackIn", "m 5 d m 15 m 5 u", "0:2 0:1 0:0 0:1 0:0 0:2", "0:3"},
    {"PushReleasedOutside", "m 5 d m 15 u", "0:2 0:1 0:0", ""},
    {"PushTwoClicks", "m 5 d u d u", "0:2 0:1 0:0 0:2 0:1 0:0 0:2", "0:3 0:3"},
    {"TrackPressAndRelease", "m 15 d u", "1:2 1:1 1:0 1:2", "1:1 1:2"},
    {"TrackReleasedOutside", "m 15 d m 25 u", "1:2 1:1 1:0", "1:1 1:2"},
    {"CheckOnce", "m 25 d u", "2:2 2:1 2:0 2:1", "2:3", {{2, kEnabled | kChecked}}},
    {"CheckTwiceEndsUncheckedInHover",
     "m 25 d u d u",
     "2:2 2:1 2:0 2:1 2:1 2:1 2:2",
     "2:3 2:3",
     {{2, kEnabled}}},
    {"CheckReleasedOutsideStaysUnchecked", "m 25 d m 35 u", "2:2 2:1 2:0", "", {{2, kEnabled}}},
    {"RadioUnchecksItsGroupFirst",
     "m 35 d u",
     "3:2 3:1 3:0 4:0 3:1",
     "3:3",
     {{3, kEnabled | kChecked}, {4, kEnabled}, {7, kEnabled | kChecked}, {8, kEnabled | kHidden}}},
    {"CheckedRadioClickChangesNothing", "m 45 d u", "4:1 4:1", "", {{4, kEnabled | kChecked}}},
    {"DisabledGetsNoLookAndNoEvent", "m 55 d u", "", "", {{5, 0}}},
    {"HiddenIsNotHit", "m 65 d u", "", ""},
    {"AdjacentButtonsTrackedOneAfterTheOther", "m 5 m 15 m 16", "0:2 0:0 1:2", ""},
    {"MoveOutOfHoverDrawsNormal", "m 5 m 200", "0:2 0:0", ""},
    {"CheckedButtonHasNoHoverLook", "m 75 m 200", "", ""},
    {"CancelModeWhilePressed", "m 5 d x", "0:2 0:1 0:0 0:0", ""},
    {"CaptureLostWhilePressed", "m 5 d c", "0:2 0:1 0:0", ""},
    {"NoButtonNoReaction", "m 500 d u", "", ""},
    // Program changes.
    {"CheckPushUnchecksRadioGroup0",
     "check 0",
     "7:0 0:0",
     "",
     {{7, kEnabled}, {0, kEnabled | kChecked}}},
    {"CheckRadioUnchecksOthersNotHidden",
     "check 3",
     "4:0 3:1",
     "",
     {{4, kEnabled}, {8, kEnabled | kHidden}}},
    {"CheckSameStateDoesNothing", "check 4 uncheck 3", "", ""},
    {"UncheckDrawsNormal", "uncheck 4", "4:0", "", {{4, kEnabled}}},
    {"EnableDrawsNormalDisableDrawsDisabled",
     "enable 5 enable 5 disable 0",
     "5:0 0:3",
     "",
     {{5, kEnabled}, {0, 0}}},
    {"HideInvalidatesShowDraws", "hide 0 hide 0 show 0 show 0", "0:inv 0:0", ""},
    {"CheckHiddenDrawsOnlyTheGroup", "check 6", "7:0", "", {{6, kEnabled | kHidden | kChecked}}},
};

INSTANTIATE_TEST_SUITE_P(Cases, ButtonTrackerTable, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ButtonTracker, TooltipShownAfterDelayOnlyForTheSameButton) {
  RecordingHost host(Row());
  ButtonTracker tracker(host);
  Play(tracker, host, "tips m 5");
  EXPECT_EQ(host.timer_ms, ButtonTracker::kTipDelayMs);
  EXPECT_EQ(tracker.tip_candidate(), 0);
  Play(tracker, host, "t");
  EXPECT_EQ(host.tip, "tip0");
  EXPECT_EQ(host.timer_ms, 0);
  EXPECT_EQ(tracker.tip_candidate(), -1);

  // The mouse leaves before the delay ends: no tip, and the shown one goes.
  Play(tracker, host, "m 200");
  EXPECT_EQ(host.tip, "");
  Play(tracker, host, "m 15 m 200 t");
  EXPECT_EQ(host.tip, "");
}

TEST(ButtonTracker, DisabledButtonStillGetsItsTooltip) {
  RecordingHost host(Row());
  ButtonTracker tracker(host);
  Play(tracker, host, "tips m 55 t");
  EXPECT_EQ(host.tip, "tip5");
  EXPECT_EQ(host.looks, "");
  Play(tracker, host, "d");  // a press hides it
  EXPECT_EQ(host.tip, "");
}

TEST(ButtonTracker, NoTimerWithoutTooltips) {
  RecordingHost host(Row());
  ButtonTracker tracker(host);
  Play(tracker, host, "m 5 t");
  EXPECT_EQ(host.timer_ms, 0);
  EXPECT_EQ(host.tip, "");
}

TEST(ButtonTracker, CaptureHeldFromPressToRelease) {
  RecordingHost host(Row());
  ButtonTracker tracker(host);
  Play(tracker, host, "m 5 d");
  EXPECT_TRUE(host.captured);
  EXPECT_EQ(tracker.phase(), ButtonTracker::kPhasePressed);
  Play(tracker, host, "u");
  EXPECT_FALSE(host.captured);
  EXPECT_EQ(tracker.phase(), ButtonTracker::kPhaseHover);
  EXPECT_EQ(tracker.current(), 0);
}

// A handler that hides the clicked button: the button does not come back in
// the hover look, and the next move starts a fresh tracking.
TEST(ButtonTracker, HandlerHidingTheButtonLeavesNoHoverLook) {
  struct HidingHost : RecordingHost {
    using RecordingHost::RecordingHost;
    void OnButtonEvent(int i, int e) override {
      RecordingHost::OnButtonEvent(i, e);
      buttons[i].state |= kHidden;
    }
  } host(Row());
  ButtonTracker tracker(host);
  Play(tracker, host, "m 5 d u m 5 m 15");
  EXPECT_EQ(host.looks, "0:2 0:1 0:0 1:2");
  EXPECT_EQ(host.events, "0:3");
  EXPECT_EQ(tracker.current(), 1);
}

}  // namespace
