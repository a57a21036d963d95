// The playback timeline's model: day strips cut at local midnights (daylight
// saving included), bars and scale marks, the visible pieces, where the
// cursor goes for a record list, dragging with its clamps, flinging and the
// rest before playing, position reports, resizing, zooming and the keys.
// Event times are plain milliseconds; no timers run.
#include "ui/core/timeline.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <optional>
#include <string>
#include <vector>

using namespace timeline;

namespace {

// TZ for the test's lifetime, restored afterwards.
class ScopedTz {
 public:
  explicit ScopedTz(const char* tz) {
    if (const char* old = getenv("TZ")) old_ = old;
    setenv("TZ", tz, 1);
    tzset();
  }
  ~ScopedTz() {
    if (old_)
      setenv("TZ", old_->c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }

 private:
  std::optional<std::string> old_;
};

constexpr int64_t kMay10 = 1715299200;        // 2024-05-10 00:00 UTC
constexpr int64_t kBerlinMar31 = 1711839600;  // 2024-03-31 00:00 in Berlin: 23 hours long
constexpr int64_t kBerlinOct27 = 1729980000;  // 2024-10-27 00:00 in Berlin: 25 hours long
constexpr int64_t kHour = 3600;

CloudRecord Rec(int64_t start, int32_t duration, int32_t tag = 0) {
  CloudRecord r;
  r.start = start;
  r.duration = duration;
  r.tag = tag;
  return r;
}

// Two recordings on 2024-05-10 UTC: 08:00-08:30 and 18:00-18:30 (an event).
std::vector<CloudRecord> MayDay() {
  return {Rec(kMay10 + 8 * kHour, 1800), Rec(kMay10 + 18 * kHour, 1800, 1)};
}

class Timeline : public ::testing::Test {
 protected:
  // A 1920-pixel timeline over MayDay with the cursor at `t`.
  void Load(int64_t t, int width = 1920) {
    m.Resize(width);
    m.SetRecords(&day, t);
  }
  // A whole drag: press at x0, moves through xs at 10 ms steps, release at the last.
  Effects Drag(int x0, std::initializer_list<int> xs) {
    int64_t ms = 1000;
    m.Press(x0, ms);
    int last = x0;
    for (int x : xs) {
      m.Move(x, ms += 10);
      last = x;
    }
    return m.Release(last, ms + 10);
  }

  ScopedTz tz{"UTC"};
  std::vector<CloudRecord> day = MayDay();
  TimelineModel m;
};

TEST_F(Timeline, StripsRunTwelveHoursBeyondTheRecordingsAndAreCutAtLocalMidnights) {
  struct Case {
    const char* tz;
    std::vector<CloudRecord> records;
    std::vector<Strip> strips;
  } cases[] = {
      // The first recording at 08:00:03: the first strip's width is rounded down.
      {"UTC",
       {Rec(kMay10 + 8 * kHour + 3, 1800), Rec(kMay10 + 18 * kHour, 1800)},
       {{kMay10 - 14397, 14397, 2879}, {kMay10, 86400, 17280}, {kMay10 + 86400, 23400, 4680}}},
      // 06:00 and 14:00 local on the day the clocks go forward.
      {"Europe/Berlin",
       {Rec(kBerlinMar31 + 5 * kHour, 1800), Rec(kBerlinMar31 + 13 * kHour, 7200)},
       {{kBerlinMar31 - 7 * kHour, 7 * kHour, 5040},
        {kBerlinMar31, 23 * kHour, 16560},
        {kBerlinMar31 + 23 * kHour, 4 * kHour, 2880}}},
      // 10:00 and 20:00 local on the day the clocks go back.
      {"Europe/Berlin",
       {Rec(kBerlinOct27 + 11 * kHour, 3600), Rec(kBerlinOct27 + 21 * kHour, 3600)},
       {{kBerlinOct27 - kHour, kHour, 720},
        {kBerlinOct27, 25 * kHour, 18000},
        {kBerlinOct27 + 25 * kHour, 9 * kHour, 6480}}},
  };
  for (const auto& c : cases) {
    ScopedTz zone(c.tz);
    TimelineModel model;
    model.SetRecords(&c.records, 0);
    EXPECT_EQ(model.strips(), c.strips) << c.tz << " " << c.records[0].start;
  }
}

TEST_F(Timeline, MarksFollowTheLocalClock) {
  ScopedTz zone("Europe/Berlin");
  auto marks_of_day = [](std::vector<CloudRecord> records) {
    TimelineModel model;
    model.SetRecords(&records, 0);
    return model.MarksOf(model.strips().at(1));
  };
  auto count = [](const std::vector<Mark>& marks, const std::string& label) {
    int n = 0;
    for (const auto& mk : marks) n += mk.label == label;
    return n;
  };
  const auto spring =
      marks_of_day({Rec(kBerlinMar31 + 5 * kHour, 60), Rec(kBerlinMar31 + 13 * kHour, 7200)});
  const auto autumn =
      marks_of_day({Rec(kBerlinOct27 + 11 * kHour, 60), Rec(kBerlinOct27 + 21 * kHour, 60)});
  // The day starts with an hour mark, then five-minute and ten-minute marks.
  const std::vector<Mark> start = {{0, 16, "00:00"}, {60, 4, ""}, {120, 8, "00:10"}, {180, 4, ""}};
  EXPECT_EQ(std::vector<Mark>(spring.begin(), spring.begin() + 4), start);
  // 02:00 is skipped in spring (03:00 follows 01:55 two hours in) and shown twice in autumn.
  EXPECT_EQ(count(spring, "02:00"), 0);
  EXPECT_EQ(count(autumn, "02:00"), 2);
  EXPECT_EQ(count(spring, "03:00"), 1);
  for (const auto& mk : spring) {
    if (mk.label == "03:00") {
      EXPECT_EQ(mk.x, 1440);
    }
  }
  EXPECT_EQ(spring.size(), 23u * 12);
  EXPECT_EQ(autumn.size(), 25u * 12);
}

TEST_F(Timeline, MarksOfAStripStartingBetweenBoundariesBeginAtTheTenMinutesBefore) {
  const std::vector<CloudRecord> records = {Rec(kMay10 + 8 * kHour + 3, 60)};
  m.SetRecords(&records, 0);
  const auto marks = m.MarksOf(m.strips().front());  // starts at 20:00:03
  ASSERT_GE(marks.size(), 2u);
  EXPECT_EQ(marks[0], (Mark{-1, 16, "20:00"}));
  EXPECT_EQ(marks[1], (Mark{59, 4, ""}));
}

TEST_F(Timeline, LabelsNeverCrowdAtAnyZoom) {
  for (size_t zoom = 0; zoom < std::size(kSecondsPerPixel); ++zoom) {
    const int spp = kSecondsPerPixel[zoom];
    const MarkSpacing s = SpacingFor(spp);
    EXPECT_GE(s.label / spp, kLabelMinSpacing) << spp;
    EXPECT_EQ(3600 % s.tick, 0) << spp;  // marks stay on clock points
    EXPECT_EQ(86400 % s.label, 0) << spp;
  }
  EXPECT_EQ(SpacingFor(5).tick, 300);
  EXPECT_EQ(SpacingFor(5).label, 600);
}

TEST_F(Timeline, BarsOfAStrip) {
  const Strip strip{kMay10, 86400, 17280};
  struct Case {
    CloudRecord record;
    std::vector<Bar> bars;
  } cases[] = {
      {Rec(kMay10 + kHour, 600), {{720, 120, kBarPlain}}},
      {Rec(kMay10 + kHour, 600, 3), {{720, 120, kBarEvent}}},
      {Rec(kMay10 + kHour, 2), {{720, 1, kBarPlain}}},             // never thinner than a pixel
      {Rec(kMay10 - 600, 1200), {{0, 120, kBarPlain}}},            // began the day before
      {Rec(kMay10 - 1200, 1200), {}},                              // ended at the strip's start
      {Rec(kMay10 + 86400 - 60, 600), {{17268, 120, kBarPlain}}},  // runs into the next day
  };
  for (const auto& c : cases) {
    const std::vector<CloudRecord> records = {c.record};
    m.SetRecords(&records, 0);
    EXPECT_EQ(m.BarsOf(strip), c.bars) << c.record.start - kMay10 << " tag " << c.record.tag;
  }
}

TEST_F(Timeline, VisiblePiecesFillTheWindowFromTheStripsUnderIt) {
  // MayDay's strips: 0 = [May 9 20:00, May 10), 1 = May 10, 2 = [May 11, 06:30).
  // 1920 pixels show 9600 s: 4800 s either side of the cursor.
  struct Case {
    int64_t cursor;
    std::vector<Piece> pieces;
  } cases[] = {
      {kMay10 + 12 * kHour, {{1, (12 * 3600 - 4800) / 5, 0, 1920}}},
      // Across midnight: the end of May 10, then the start of May 11.
      {kMay10 + 86400 - 1000, {{1, 17280 - 1160, 0, 1160}, {2, 0, 1160, 760}}},
      // The left edge before the first strip stays empty.
      {kMay10 - 4 * kHour + 1000, {{0, 0, 760, 1160}}},
      // Past the last strip's end the window stays empty.
      {kMay10 + 86400 + 23400 - 1000, {{2, 4680 - 1160, 0, 1160}}},
  };
  Load(kMay10);
  for (const auto& c : cases) {
    m.Position(9, c.cursor);
    EXPECT_EQ(m.VisiblePieces(), c.pieces) << c.cursor - kMay10;
  }
}

TEST_F(Timeline, SetRecordsPutsTheCursorInARecording) {
  const int64_t a = kMay10 + 8 * kHour, b = kMay10 + 18 * kHour;  // 1800 s each
  struct Case {
    int64_t t, cursor;
  } cases[] = {
      {a - 5000, a},        {a, a},
      {a + 100, a + 100},   {a + 1800, b},
      {b - 1, b},           {b + 1799, b + 1799},
      {b + 1800, b + 1800}, {b + 99999, b + 1800},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(m.SetRecords(&day, c.t));
    EXPECT_EQ(m.cursor(), c.cursor) << c.t - kMay10;
  }
  const std::vector<CloudRecord> none;
  EXPECT_FALSE(m.SetRecords(&none, 1234));
  EXPECT_EQ(m.cursor(), 1234);
  EXPECT_TRUE(m.strips().empty());
  EXPECT_FALSE(m.SetRecords(nullptr, 99));
  EXPECT_FALSE(m.HasRecords());
}

TEST_F(Timeline, DraggingMovesTheScaleAndStopsAtTheRecordingsEnds) {
  const int64_t a = kMay10 + 8 * kHour, end = kMay10 + 18 * kHour + 1800;
  struct Case {
    int64_t from;
    std::initializer_list<int> moves;  // from x = 500
    int64_t cursor;
  } cases[] = {
      {a + 1000, {510}, a + 950},        // right: back in time, 5 s a pixel
      {a + 1000, {490, 480}, a + 1100},  // left: forward
      {a + 1000, {700, 900}, a},         // stops at the first start
      {end - 100, {400, 100}, end},      // stops at the last end
      {a + 1000, {300, 500}, a + 1000},  // there and back
      {a, {600, 480}, a + 600},          // leaves the clamp at once
  };
  for (const auto& c : cases) {
    Load(c.from);
    Drag(500, c.moves);
    EXPECT_EQ(m.cursor(), c.cursor) << c.from - kMay10;
  }
}

TEST_F(Timeline, AClickOrSlowDragRestsThenPlaysAtTheCursor) {
  Load(kMay10 + 8 * kHour + 600);
  for (auto moves : {std::initializer_list<int>{}, {490}}) {
    const int64_t before = m.cursor();
    const Effects fx = Drag(500, moves);
    EXPECT_FALSE(fx.start_fling);
    EXPECT_TRUE(fx.arm_settle);
    EXPECT_TRUE(m.settling());
    EXPECT_EQ(m.cursor(), before + (moves.size() ? 50 : 0));
    EXPECT_TRUE(m.SettleFired().play);
    EXPECT_FALSE(m.settling());
    EXPECT_FALSE(m.SettleFired().play);  // once
  }
}

TEST_F(Timeline, ReleaseFlingsOnlyAFastLongThrow) {
  // Press at x = 0 and t = 0, release at (x, t); speed = |x / t| x 2.5 at 5 s a pixel.
  struct Case {
    int x;
    int64_t t;
    bool flings;
    double speed;
  } cases[] = {
      {-100, 100, true, 2.5}, {100, 100, true, 2.5}, {-16, 1, false, 0},
      {-17, 50, true, 0.85},  {-17, 60, false, 0},   {-30, 0, true, 75},  // same millisecond
  };
  for (const auto& c : cases) {
    Load(kMay10 + 12 * kHour);
    m.Press(0, 0);
    const Effects fx = m.Release(c.x, c.t);
    EXPECT_EQ(fx.start_fling, c.flings) << c.x << " in " << c.t;
    EXPECT_EQ(fx.arm_settle, !c.flings);
    EXPECT_DOUBLE_EQ(m.fling_speed(), c.speed);
  }
}

TEST_F(Timeline, TheSpeedSampleIsRenewedEvery200Milliseconds) {
  Load(kMay10 + 12 * kHour);
  m.Press(0, 0);
  m.Move(-100, 150);  // too soon: the sample stays at the press
  m.Move(-200, 250);  // renewed here
  EXPECT_FALSE(m.Release(-200, 260).start_fling);

  m.Press(0, 0);
  m.Move(-100, 150);
  EXPECT_TRUE(m.Release(-100, 160).start_fling);
}

TEST_F(Timeline, AFlingSlowsDownThenRestsAndPlays) {
  Load(kMay10 + 8 * kHour);
  m.Press(0, 0);
  ASSERT_TRUE(m.Release(-100, 100).start_fling);  // leftwards at 2.5: forward in time
  const int64_t start = m.cursor();
  EXPECT_TRUE(m.Position(9, start + 500).repaint == false);  // a fling ignores positions

  EXPECT_TRUE(m.FlingTick().repaint);
  EXPECT_EQ(m.cursor(), start + 1000);  // 2.5 x 80 = 200 px, 5 s each
  EXPECT_DOUBLE_EQ(m.fling_speed(), 2.0);
  int ticks = 1;
  Effects fx;
  while (m.flinging()) {
    fx = m.FlingTick();
    ++ticks;
  }
  EXPECT_EQ(ticks, 18);  // 2.5 x 0.8^18 <= 0.05 < 2.5 x 0.8^17
  EXPECT_TRUE(fx.stop_fling);
  EXPECT_TRUE(fx.arm_settle);
  EXPECT_GT(m.cursor(), start + 4000);
  EXPECT_TRUE(m.SettleFired().play);
}

TEST_F(Timeline, AFlingStopsAtTheEndOfTheRecordings) {
  const int64_t end = kMay10 + 18 * kHour + 1800;
  Load(end - 1500);
  m.Press(0, 0);
  ASSERT_TRUE(m.Release(-100, 100).start_fling);
  m.FlingTick();
  EXPECT_EQ(m.cursor(), end);
  const Effects fx = m.FlingTick();
  EXPECT_TRUE(fx.stop_fling);
  EXPECT_TRUE(fx.arm_settle);
  EXPECT_FALSE(m.flinging());
}

TEST_F(Timeline, PositionReportsMoveTheCursorUnlessTheUserHoldsIt) {
  // The left edge (cursor - 4800) falls on a whole pixel of strip 1.
  const int64_t at = kMay10 + 12 * kHour;
  enum State { kIdle, kDragging, kSettling };
  struct Case {
    State state;
    int code;
    int64_t value;
    bool moves, label_only;
  } cases[] = {
      {kIdle, 9, at + 1, true, true},    // within the same pixel: only the label
      {kIdle, 10, at + 5, true, false},  // one pixel further: the pieces too
      {kIdle, 10, at - 1, true, false},      {kIdle, 9, at, false, false},
      {kIdle, 7, at + 60, false, false},     {kIdle, 8, at + 60, false, false},
      {kDragging, 9, at + 60, false, false}, {kSettling, 9, at + 60, false, false},
  };
  for (const auto& c : cases) {
    Load(kMay10);
    m.Position(9, at);  // between the recordings, where no list puts it
    if (c.state == kDragging) m.Press(100, 0);
    if (c.state == kSettling) Drag(100, {});
    const Effects fx = m.Position(c.code, c.value);
    EXPECT_EQ(m.cursor(), c.moves ? c.value : at)
        << c.state << " " << c.code << " " << c.value - at;
    EXPECT_EQ(fx.repaint_label, c.moves && c.label_only);
    EXPECT_EQ(fx.repaint, c.moves && !c.label_only);
  }
}

TEST_F(Timeline, AResizeKeepsTheCursorUnderTheMarker) {
  const int64_t at = kMay10 + 8 * kHour + 900;
  Load(at);
  for (int width : {1920, 524, 800, 1}) {
    m.Resize(width);
    EXPECT_EQ(m.cursor(), at);
    EXPECT_EQ(m.view_seconds(), width * 5);
    EXPECT_EQ(m.TimeAt(width / 2), at - (width % 2) * 5 / 2) << width;
  }
}

TEST_F(Timeline, ZoomKeepsTheTimeUnderTheMarker) {
  const int64_t at = kMay10 + 8 * kHour + 900;
  Load(at, 1000);
  struct Case {
    int delta;  // wheel angle
    int seconds_per_pixel;
    bool rebuilds;
  } steps[] = {
      {120, 3, true},  {120, 2, true},  {60, 2, false},   {60, 1, true},
      {120, 1, false},                                                        // the closest
      {-240, 3, true}, {-120, 5, true}, {-600, 60, true}, {-120, 60, false},  // the widest
      {480, 5, true},                                                         // back to the default
  };
  for (const auto& s : steps) {
    const Effects fx = m.Wheel(s.delta);
    EXPECT_EQ(fx.rebuild, s.rebuilds) << s.delta;
    EXPECT_EQ(m.seconds_per_pixel(), s.seconds_per_pixel);
    EXPECT_EQ(m.cursor(), at);
    EXPECT_EQ(m.TimeAt(500), at);
    EXPECT_EQ(m.strips()[1].width, 86400 / s.seconds_per_pixel);
  }
  EXPECT_DOUBLE_EQ(m.scale(), 0.2);
}

TEST_F(Timeline, KeysStepJumpAndPlayAfterTheRest) {
  const int64_t a = kMay10 + 8 * kHour, b = kMay10 + 18 * kHour, end = b + 1800;
  struct Case {
    int64_t from;
    Key key;
    bool shift;
    int64_t to;  // no move: no rest either
  } cases[] = {
      {a + 900, Key::kLeft, false, a + 890},
      {a + 900, Key::kRight, false, a + 910},
      {a + 900, Key::kLeft, true, a + 840},
      {a + 900, Key::kRight, true, a + 960},
      {a + 5, Key::kLeft, false, a},
      {end - 5, Key::kRight, true, end},
      {a, Key::kLeft, false, a},
      {b + 100, Key::kPageUp, false, b},
      {b, Key::kPageUp, false, a},
      {a, Key::kPageUp, false, a},
      {a + 100, Key::kPageDown, false, b},
      {b + 100, Key::kPageDown, false, b + 100},
      {b + 100, Key::kHome, false, a},
      {a + 100, Key::kEnd, false, end},
  };
  for (const auto& c : cases) {
    Load(c.from);
    const Effects fx = m.KeyPress(c.key, c.shift);
    EXPECT_EQ(m.cursor(), c.to) << static_cast<int>(c.key) << " from " << c.from - kMay10;
    EXPECT_EQ(fx.arm_settle, c.to != c.from);
    EXPECT_EQ(m.SettleFired().play, c.to != c.from);
  }
  EXPECT_TRUE(m.KeyPress(Key::kSpace, false).toggle_pause);
}

TEST_F(Timeline, HoverFindsTheBarUnderTheMouse) {
  Load(kMay10 + 8 * kHour);  // the first recording starts under the marker, at x = 960
  struct Case {
    int x, record;
  } cases[] = {{959, -1}, {960, 0}, {960 + 359, 0}, {960 + 360, -1}, {0, -1}};
  for (const auto& c : cases) EXPECT_EQ(m.RecordAt(c.x), c.record) << c.x;
}

}  // namespace
