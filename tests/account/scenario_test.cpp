// The scenario loader of the simulated world.
#include "sim/scenario/scenario.h"

#include <gtest/gtest.h>

namespace {

// Each text must be refused, with an error naming the problem. "" and "[1]" are not objects.
// "accounts" is not a list. A user or a uuid is missing. "25:00" is an impossible time.
TEST(ScenarioTest, MalformedScenariosAreRefusedWithAReason) {
  struct Case {
    const char* text;
    const char* reason;
  } cases[] = {
      {"", "not a JSON object"},
      {"[1]", "not a JSON object"},
      {R"({"accounts": 1})", "\"accounts\""},
      {R"({"accounts": [{"password": "x"}]})", "\"user\""},
      {R"({"accounts": [{"user": "u", "devices": [{"id": 1}]}]})", "\"uuid\""},
      {R"({"accounts": [{"user": "u", "devices": [{"id": 1, "uuid": "X",
           "cloud_records": [{"day": 0, "time": "25:00"}]}]}]})",
       "bad cloud record time"},
  };
  for (const auto& c : cases) {
    Scenario s;
    std::string error;
    // 1700000000 is the "now" against which relative times are resolved.
    EXPECT_FALSE(ParseScenario(c.text, 1700000000, &s, &error)) << c.text;
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
}

// Three time forms are resolved. "ago" with "duration" gives start = now - 100 and end = now - 100
// + 30 = now - 70. "day" with "time" uses the local clock. start_time and end_time are kept as
// given.
TEST(ScenarioTest, RelativeTimesAreResolvedAndWrittenBack) {
  const int64_t now = 1700000000;
  Scenario s;
  std::string error;
  ASSERT_TRUE(ParseScenario(R"({"accounts": [{"user": "u", "password": "p", "devices": [
      {"id": "7", "uuid": "U", "camera": {"lenses": 2}, "cloud_records": [
        {"ago": 100, "duration": 30, "tag": "body", "ossid": 2},
        {"day": -1, "time": "08:00:00", "duration": 60},
        {"start_time": 5, "end_time": 9}]}]}]})",
                            now, &s, &error))
      << error;
  // Devices can be found by uuid or by id, and both return the same entry.
  const ScenarioDevice* d = s.FindDevice("U");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(s.FindDevice("7"), d);
  ASSERT_EQ(d->cloud_records.size(), 3u);
  EXPECT_EQ(d->cloud_records[0].start, now - 100);
  EXPECT_EQ(d->cloud_records[0].end, now - 70);
  // A numeric ossid 2 is stored as the text "2".
  EXPECT_EQ(d->cloud_records[0].ossid, "2");
  int64_t eight = 0;
  // "08:00" without seconds must resolve to the same instant as "08:00:00" in the scenario.
  ASSERT_TRUE(ResolveLocalTime(now, -1, "08:00", &eight));
  EXPECT_EQ(d->cloud_records[1].start, eight);
  EXPECT_EQ(d->cloud_records[1].end, eight + 60);
  EXPECT_EQ(d->cloud_records[2].start, 5);
  // Other parts read the whole entry, with the resolved times in it.
  const cJSON* camera = cJSON_GetObjectItem(d->entry, "camera");
  EXPECT_EQ(cJSON_GetObjectItem(camera, "lenses")->valueint, 2);
  const cJSON* first = cJSON_GetArrayItem(cJSON_GetObjectItem(d->entry, "cloud_records"), 0);
  // The resolved start is written back into the raw entry as start_time, so code reading d->entry
  // sees absolute times.
  EXPECT_EQ(cJSON_GetObjectItem(first, "start_time")->valuedouble, static_cast<double>(now - 100));
}

// The built-in demo scenario must parse. It has one account with eight devices and an
// "account_service" section.
TEST(ScenarioTest, TheDemoParses) {
  Scenario s;
  std::string error;
  ASSERT_TRUE(ParseScenario(DemoScenarioText(), 1700000000, &s, &error)) << error;
  ASSERT_EQ(s.accounts.size(), 1u);
  EXPECT_EQ(s.accounts[0].devices.size(), 8u);
  EXPECT_NE(s.Section("account_service"), nullptr);
}

}  // namespace
