// A day's cloud recordings: the request, reading, sorting and merging.
#include <time.h>

#include "tests/account/account_world.h"

namespace {

using VideoRecordTest = AccountWorld;

// One expected record. Duration is end minus start, and tag and ossid are the numeric codes.
struct Expected {
  int64_t start;
  int32_t duration;
  int32_t tag;
  int32_t ossid;
};

void ExpectRecords(const std::vector<CloudRecord>& got, const std::vector<Expected>& want) {
  // ASSERT stops the comparison before indexing past a short list.
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(got[i].start, want[i].start);
    EXPECT_EQ(got[i].duration, want[i].duration);
    EXPECT_EQ(got[i].tag, want[i].tag);
    EXPECT_EQ(got[i].ossid, want[i].ossid);
  }
}

// Yesterday's local day, from midnight to midnight + 86399, is fetched from the scenario.
TEST_F(VideoRecordTest, ScenarioDayIsFetchedAndMerged) {
  SignIn();
  int64_t midnight = 0, eight = 0, nine = 0;
  ASSERT_TRUE(ResolveLocalTime(now_, -1, "00:00:00", &midnight));
  ASSERT_TRUE(ResolveLocalTime(now_, -1, "08:00:00", &eight));
  ASSERT_TRUE(ResolveLocalTime(now_, -1, "09:00:00", &nine));
  std::vector<CloudRecord> records;
  ASSERT_EQ(qs_->GetVideoRecord("1", midnight, midnight + 86399, &records), 0);
  // Two touching motion clips become one; the body clip inside it stays apart.
  ExpectRecords(records, {{eight, 120, 1, 1}, {eight + 90, 30, 2, 1}, {nine, 60, 3, 2}});
  EXPECT_TRUE(records[1].is_body);
  EXPECT_EQ(records[1].image_path, sim_->BaseUrl() + "/thumb/U1-b.jpg");

  // The times go out as local "YYYY-MM-DD HH:MM:SS".
  time_t t = static_cast<time_t>(midnight);
  struct tm lt {};
  localtime_r(&t, &lt);
  char day[32];
  strftime(day, sizeof day, "%Y-%m-%d 00:00:00", &lt);
  // Only the start of the day is checked in the request body, in local time.
  EXPECT_NE(sim_->LastRequestBody("/device/record_info").find(day), std::string::npos);
  // The log counts 4 items as read, although merging leaves 3 records.
  EXPECT_NE(LogText().find("[CQuarnServer::GetVideoRecord] GetVideoRecord: 4 records\n"),
            std::string::npos);
}

// Records are sorted by start. An entry merges into the previous one when tag and ossid match and
// it starts no later than the previous end. For example, 100-160 and 160-220 give 100 with 120 s,
// but a start of 161 stays separate. Items with no start, a start of 0, or an end not after the
// start are dropped.
TEST_F(VideoRecordTest, MergeCases) {
  SignIn();
  struct Case {
    const char* name;
    const char* items;
    std::vector<Expected> expected;
  } cases[] = {
      {"empty start or length dropped",
       R"([{"start_time":100,"end_time":100,"tag":"motion","ossid":"1"},
           {"start_time":0,"end_time":50,"tag":"motion","ossid":"1"},
           {"start_time":200,"end_time":150,"tag":"motion","ossid":"1"},
           {"end_time":50,"tag":"motion","ossid":"1"},
           {"start_time":300,"end_time":310,"tag":"motion","ossid":"1"}])",
       {{300, 10, 1, 1}}},
      {"same tag touching: one entry",
       R"([{"start_time":100,"end_time":160,"tag":"motion","ossid":"1"},
           {"start_time":160,"end_time":220,"tag":"motion","ossid":"1"}])",
       {{100, 120, 1, 1}}},
      {"different tags touching: two entries",
       R"([{"start_time":100,"end_time":160,"tag":"motion","ossid":"1"},
           {"start_time":160,"end_time":220,"tag":"body","ossid":"1"}])",
       {{100, 60, 1, 1}, {160, 60, 2, 1}}},
      {"different ossid overlapping: two entries",
       R"([{"start_time":100,"end_time":160,"tag":"motion","ossid":"1"},
           {"start_time":120,"end_time":220,"tag":"motion","ossid":"2"}])",
       {{100, 60, 1, 1}, {120, 100, 1, 2}}},
      {"one second apart: two entries",
       R"([{"start_time":100,"end_time":160,"tag":"sound","ossid":"1"},
           {"start_time":161,"end_time":220,"tag":"sound","ossid":"1"}])",
       {{100, 60, 3, 1}, {161, 59, 3, 1}}},
      {"unsorted input is sorted, a chain merges",
       R"([{"start_time":300,"end_time":400,"tag":"pir","ossid":"3"},
           {"start_time":100,"end_time":200,"tag":"pir","ossid":"3"},
           {"start_time":200,"end_time":300,"tag":"pir","ossid":"3"}])",
       {{100, 300, 4, 3}}},
      {"a later clip inside the current one keeps the current one's end",
       R"([{"start_time":100,"end_time":400,"tag":"motion","ossid":"1"},
           {"start_time":150,"end_time":200,"tag":"motion","ossid":"1"}])",
       {{100, 300, 1, 1}}},
      {"tag in other letter case and a numeric ossid give 0",
       R"([{"start_time":100,"end_time":110,"tag":"Motion","ossid":5},
           {"start_time":500,"end_time":510,"tag":"fire","ossid":" 12"}])",
       {{100, 10, 0, 0}, {500, 10, 11, 12}}},
      {"numeric texts for times",
       R"([{"start_time":"100","end_time":"130","tag":"smoke","ossid":"1"}])",
       {{100, 30, 5, 1}}},
      {"a span beyond 32 bits is dropped",
       R"([{"start_time":1,"end_time":9999999999,"tag":"smoke","ossid":"1"}])",
       {}},
      {"not an array", R"({"start_time":1})", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sim_->AddFault({"/device/record_info", AccountFault::Kind::kCanned, 0, 200,
                    std::string(R"({"ok":1,"data":)") + c.items + "}", 1});
    // The list starts with 3 entries to show the result replaces it.
    std::vector<CloudRecord> records(3);  // emptied whatever happens
    // Every case returns 0, including a non-array answer, which just yields an empty list.
    ASSERT_EQ(qs_->GetVideoRecord("1", 0, 86399, &records), 0);
    ExpectRecords(records, c.expected);
  }
}

// An HTTP 500 returns 500 and empties the list that held 2 entries.
TEST_F(VideoRecordTest, FailureEmptiesTheList) {
  SignIn();
  sim_->AddFault({"/device/record_info", AccountFault::Kind::kHttp500, 0, 200, "", 1});
  std::vector<CloudRecord> records(2);
  EXPECT_EQ(qs_->GetVideoRecord("1", 0, 86399, &records), 500);
  EXPECT_TRUE(records.empty());
  // Another account's camera is refused by the service.
  EXPECT_EQ(qs_->GetVideoRecord("3", 0, 86399, &records), SIM_NO_SUCH_DEVICE);
}

}  // namespace
