// The calendar's marks: which days of a month some recording touches.
#include "ui/core/month_marks.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <vector>

#include "base/local_time.h"

namespace {

int64_t At(int y, int mo, int d, int h, int mi) {
  int64_t t = 0;
  EXPECT_TRUE(LocalTimeToSeconds(y, mo, d, h, mi, 0, &t));
  return t;
}

CloudRecord Rec(int64_t start, int duration) {
  CloudRecord r;
  r.start = start;
  r.duration = duration;
  return r;
}

// At and MonthSpan read local time, so the process zone is switched to Berlin for the whole test.
// The old TZ is put back at the end, and tzset makes each change take effect.
TEST(MonthMarksTest, DaysTouchedByRecordingsInLocalTime) {
  const char* old_tz = getenv("TZ");
  const std::string saved = old_tz ? old_tz : "";
  setenv("TZ", "Europe/Berlin", 1);
  tzset();
  struct Case {
    const char* what;
    std::vector<CloudRecord> records;
    std::vector<int> want;
  };
  // Durations are seconds and a recording's end is exclusive. 23:50 plus 600 s lands exactly on
  // 00:00 of the 12th and marks only the 11th. 23:00 on 28 February plus 7200 s reaches 01:00 on 1
  // March and marks only day 1.
  const Case cases[] = {
      {"none", {}, {}},
      {"one a day, twice on the 5th",
       {Rec(At(2026, 3, 5, 8, 0), 60), Rec(At(2026, 3, 5, 20, 0), 60),
        Rec(At(2026, 3, 7, 0, 0), 10)},
       {5, 7}},
      {"across midnight marks both days", {Rec(At(2026, 3, 9, 23, 50), 1200)}, {9, 10}},
      {"ending exactly at midnight stays on its day", {Rec(At(2026, 3, 11, 23, 50), 600)}, {11}},
      {"from the month before", {Rec(At(2026, 2, 28, 23, 0), 7200)}, {1}},
      {"into the next month", {Rec(At(2026, 3, 31, 23, 30), 3600)}, {31}},
      {"other months only", {Rec(At(2026, 2, 10, 8, 0), 60), Rec(At(2026, 4, 1, 0, 0), 60)}, {}},
      {"over the daylight-saving night", {Rec(At(2026, 3, 28, 23, 0), 4 * 3600)}, {28, 29}},
  };
  // Each case is checked against March 2026 only, so days outside the month are never reported.
  for (const Case& c : cases) EXPECT_EQ(DaysWithRecords(c.records, 2026, 3), c.want) << c.what;
  int64_t from = 0, to = 0;
  ASSERT_TRUE(MonthSpan(2026, 3, &from, &to));
  // The month runs from 1 March 00:00 to 1 April 00:00 local time, and the clocks going forward on
  // 29 March remove 3600 s from 31 days.
  EXPECT_EQ(to - from, 31 * 86400 - 3600) << "March loses an hour in Berlin";
  // Month 13 is out of range, so the call reports failure.
  EXPECT_FALSE(MonthSpan(2026, 13, &from, &to));
  if (old_tz)
    setenv("TZ", saved.c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
}

}  // namespace
