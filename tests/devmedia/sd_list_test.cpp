// Which SD list entries the timeline gets, and in what order.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include "device/sd_record_list.h"

namespace {

// Fills a DeviceTime field by field with narrowing casts and no range checks.
DeviceTime At(int year, int month, int day, int hour, int minute, int second) {
  DeviceTime t;
  t.year = static_cast<uint16_t>(year);
  t.month = static_cast<uint8_t>(month);
  t.day = static_cast<uint8_t>(day);
  t.hour = static_cast<uint8_t>(hour);
  t.minute = static_cast<uint8_t>(minute);
  t.second = static_cast<uint8_t>(second);
  return t;
}

// The tag defaults to 1 when a case does not care about it.
SdRecord Entry(DeviceTime start, uint32_t duration, uint8_t tag = 1) {
  SdRecord r;
  r.start = start;
  r.duration_sec = duration;
  r.event_type = tag;
  return r;
}

class SdList : public ::testing::Test {
 protected:
  // Set per test, so that SecondsFromDeviceTime reads the device times as UTC+8, the zone in which
  // the year bounds are given.
  void SetUp() override {
    setenv("TZ", "CST-8", 1);  // the bounds are given at UTC+8
    tzset();
  }
};

// The cases bracket each rule. A start must lie from 2010-01-01 00:00:00 through 2040-01-01
// 00:00:00, both ends kept. A duration must be at least 2 seconds and at most twice the window:
// with 86400 that is 172800 kept and 172801 dropped.
TEST_F(SdList, AcceptanceRules) {
  const DeviceTime day = At(2024, 5, 6, 10, 0, 0);
  struct Case {
    const char* name;
    SdRecord entry;
    bool kept;
  } cases[] = {
      {"just before 2010", Entry(At(2009, 12, 31, 23, 59, 59), 60), false},
      {"first second of 2010", Entry(At(2010, 1, 1, 0, 0, 0), 60), true},
      {"first second of 2040", Entry(At(2040, 1, 1, 0, 0, 0), 60), true},
      {"after 2040 began", Entry(At(2040, 1, 1, 0, 0, 1), 60), false},
      {"one second", Entry(day, 1), false},
      {"two seconds", Entry(day, 2), true},
      {"twice the window", Entry(day, 172800), true},
      {"longer than twice the window", Entry(day, 172801), false},
      {"zero", Entry(day, 0), false},
  };
  for (const Case& c : cases) {
    // Each entry is checked alone, so one case cannot affect another.
    auto out = AcceptSdRecords({c.entry}, 86400);
    EXPECT_EQ(out.size(), c.kept ? 1u : 0u) << c.name;
  }
  // The named bounds are exactly those two moments.
  EXPECT_EQ(SecondsFromDeviceTime(At(2010, 1, 1, 0, 0, 0)), kSdEarliestStart);
  EXPECT_EQ(SecondsFromDeviceTime(At(2040, 1, 1, 0, 0, 0)), kSdLatestStart);
}

// The kept entries come out sorted by start, whatever their input order. Dropped entries vanish
// wherever they stand, and duration and event_type carry over as duration and tag.
TEST_F(SdList, KeptEntriesBecomeSortedRecords) {
  std::vector<SdRecord> answer = {
      Entry(At(2024, 5, 6, 12, 0, 0), 30, 2),
      Entry(At(2009, 1, 1, 0, 0, 0), 30, 1),  // dropped between kept ones
      Entry(At(2024, 5, 6, 8, 0, 0), 60, 1),
      Entry(At(2024, 5, 6, 9, 0, 0), 1, 3),  // dropped
      Entry(At(2024, 5, 6, 10, 30, 0), 90, 4),
  };
  auto out = AcceptSdRecords(answer, 86400);
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0].start, SecondsFromDeviceTime(At(2024, 5, 6, 8, 0, 0)));
  EXPECT_EQ(out[0].duration, 60);
  EXPECT_EQ(out[0].tag, 1);
  EXPECT_EQ(out[1].start, SecondsFromDeviceTime(At(2024, 5, 6, 10, 30, 0)));
  EXPECT_EQ(out[1].tag, 4);
  EXPECT_EQ(out[2].start, SecondsFromDeviceTime(At(2024, 5, 6, 12, 0, 0)));
  EXPECT_EQ(out[2].tag, 2);
  // Fields the SD list does not supply stay zero or empty.
  for (const CloudRecord& r : out) {
    EXPECT_EQ(r.ossid, 0);
    EXPECT_TRUE(r.image_path.empty());
    EXPECT_FALSE(r.is_body);
  }
}

// A 300-second window allows at most 600 seconds: 601 is dropped and 600 kept. A negative window
// keeps nothing, not even a 60-second entry.
TEST_F(SdList, ShortWindowsBoundDurations) {
  auto out = AcceptSdRecords({Entry(At(2024, 5, 6, 8, 0, 0), 601)}, 300);
  EXPECT_TRUE(out.empty());
  out = AcceptSdRecords({Entry(At(2024, 5, 6, 8, 0, 0), 600)}, 300);
  EXPECT_EQ(out.size(), 1u);
  EXPECT_TRUE(AcceptSdRecords({Entry(At(2024, 5, 6, 8, 0, 0), 60)}, -5).empty());
}

}  // namespace
