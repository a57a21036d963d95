// The built-in demo world of zorvix-sim, seen through the client.
#include <httplib.h>

#include <set>

#include "tests/account/account_world.h"

namespace {

using DemoWorldTest = AccountWorld;

TEST_F(DemoWorldTest, DemoCamerasAndTodaysRecordings) {
  Scenario demo;
  std::string error;
  // Parsed against the fixture's now_, so the recordings it places today fall inside the windows
  // queried below.
  ASSERT_TRUE(ParseScenario(DemoScenarioText(), now_, &demo, &error)) << error;
  ASSERT_EQ(demo.accounts.size(), 1u);
  // A second service, separate from the fixture's sim_, serves only the demo world and is stopped
  // explicitly at the end.
  AccountService sim(demo, "127.0.0.1", 0);
  ASSERT_TRUE(sim.Start(&error)) << error;

  ASSERT_EQ(qs_->InitEndpointsAt(sim.BaseUrl()), 0);
  ASSERT_EQ(qs_->Login(demo.accounts[0].user, demo.accounts[0].password), 0);
  std::vector<DeviceRecord> devices;
  ASSERT_EQ(qs_->GetDeviceList(&devices), 0);
  EXPECT_EQ(devices.size(), 8u);
  std::set<std::string> types;
  std::set<int> online;
  for (const auto& d : devices) {
    types.insert(d.device_type);
    online.insert(d.is_online);
    // rfind with position 0 matches only at the start, making this a prefix test.
    EXPECT_EQ(d.image_path.rfind(sim.BaseUrl() + "/thumb/", 0), 0u) << d.image_path;
  }
  EXPECT_EQ(types, (std::set<std::string>{"wifi", "lpwifi", "sim", "lpsim", "drsim"}));
  EXPECT_EQ(online, (std::set<int>{0, 1}));

  // Recordings within the last hours, with more than one tag.
  std::vector<CloudRecord> records;
  ASSERT_EQ(qs_->GetVideoRecord(devices[0].id, now_ - 3 * 3600, now_, &records), 0);
  std::set<int> tags;
  for (const auto& r : records) tags.insert(r.tag);
  EXPECT_GE(records.size(), 3u);
  EXPECT_GE(tags.size(), 2u);
  // And on the day before.
  int64_t yesterday = 0;
  // Local midnight of the day before now_; adding 86399 seconds covers that day up to 23:59:59.
  ASSERT_TRUE(ResolveLocalTime(now_, -1, "00:00:00", &yesterday));
  ASSERT_EQ(qs_->GetVideoRecord(devices[0].id, yesterday, yesterday + 86399, &records), 0);
  EXPECT_FALSE(records.empty());

  // The thumbnails are JPEG files.
  httplib::Client http("127.0.0.1", sim.Port());
  // Stripping the base URL leaves the path the httplib client requests.
  auto thumb = http.Get(devices[0].image_path.substr(sim.BaseUrl().size()).c_str());
  ASSERT_TRUE(thumb);
  EXPECT_EQ(thumb->status, 200);
  EXPECT_EQ(thumb->get_header_value("Content-Type"), "image/jpeg");
  ASSERT_GT(thumb->body.size(), 2u);
  // FF D8 is the JPEG start-of-image marker.
  EXPECT_EQ(thumb->body.substr(0, 2), "\xFF\xD8");
  sim.Stop();
}

}  // namespace
