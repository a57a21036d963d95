/*
 * Tests how ReadDeviceRecord maps a JSON device item onto a DeviceRecord. Read parses the text
 * through JsonRef, reports an invalid parse as a test failure and returns whatever record the
 * reader filled. One test sets every field. The other walks a table of sparse or mistyped items to
 * pin down the fallbacks: ids given as text, the platform prefix, which cloud plan wins and when a
 * SIM plan counts.
 */
#include "account/device_record.h"

#include <gtest/gtest.h>

#include "account/json_ref.h"

namespace {

DeviceRecord Read(const char* json) {
  JsonRef item = JsonRef::Parse(json);
  // EXPECT rather than ASSERT, since ASSERT cannot be used in a function returning a value; the
  // record is still read from an invalid item.
  EXPECT_TRUE(item.Valid()) << json;
  DeviceRecord r;
  ReadDeviceRecord(item, &r);
  return r;
}

TEST(DeviceRecordTest, EveryFieldOfAFullItem) {
  DeviceRecord r = Read(R"({
    "id": 100001, "name": "Front", "uuid": "U1", "p2p_id": "P1", "password": "pw",
    "image_path": "http://x/t.jpg", "current_version": "1.2", "timezone": "UTC+8",
    "des_key": "k1234567", "device_type": "lpsim", "p2p_platform": "PPCS-SERVERS",
    "is_online": 1, "bind_type": 2, "update_status": 3, "is_upgrade": 1, "connect_way": "sim",
    "server_data": {"expiration_time": 5000000000, "mode": "CONTINUOUS", "save_days": 7},
    "sim_server_data": {"type": "monthly", "expiration_time": -5},
    "ai_server_data": {"x": 1}})");
  EXPECT_EQ(r.id, "100001");
  EXPECT_EQ(r.name, "Front");
  EXPECT_EQ(r.uuid, "U1");
  EXPECT_EQ(r.p2p_id, "P1");
  EXPECT_EQ(r.password, "pw");
  EXPECT_EQ(r.image_path, "http://x/t.jpg");
  EXPECT_EQ(r.current_version, "1.2");
  EXPECT_EQ(r.timezone, "UTC+8");
  EXPECT_EQ(r.des_key, "k1234567");
  EXPECT_EQ(r.device_type, "lpsim");
  // The first five characters are dropped, so "PPCS-SERVERS" reads as "SERVERS".
  EXPECT_EQ(r.p2p_platform, "SERVERS");
  EXPECT_EQ(r.is_online, 1);
  EXPECT_EQ(r.bind_type, 2);
  EXPECT_EQ(r.update_status, 3);
  // 5000000000 is beyond 32 bits, so the expiry must be kept as a 64-bit value.
  EXPECT_EQ(r.cloud_expiry, 5000000000LL);
  // "CONTINUOUS" in server_data reads as mode 1, while the car plan's "continuous" reads as 2 in
  // the next test.
  EXPECT_EQ(r.cloud_mode, 1);
  EXPECT_EQ(r.cloud_days, 7);
  EXPECT_EQ(r.sim_type, "monthly");
  // A negative SIM expiry is kept as given.
  EXPECT_EQ(r.sim_expiry, -5);
  EXPECT_TRUE(r.upgrade_available);
  EXPECT_EQ(r.connect_way, "sim");
}

TEST(DeviceRecordTest, FallbacksAndVariants) {
  struct Case {
    const char* json;
    std::string id, platform;
    int64_t expiry;
    int32_t mode, days;
    std::string sim_type;
  } cases[] = {
      // Nothing at all: every fallback.
      {R"({})", "0", "", 0, 0, 0, ""},
      // The id as a numeric text; five characters of platform or fewer give nothing.
      {R"({"id": "77", "p2p_platform": "PPCS-"})", "77", "", 0, 0, 0, ""},
      {R"({"id": 5, "p2p_platform": 12})", "5", "", 0, 0, 0, ""},
      // "server_data" without an expiry yields to "car_server_data".
      {R"({"server_data": {"mode": "CONTINUOUS"},
           "car_server_data": {"expiration_time": 9, "mode": "continuous", "save_days": 3}})",
       "0", "", 9, 2, 3, ""},
      // Neither plan qualifies: the three fields stay 0.
      {R"({"server_data": {}, "car_server_data": {"mode": "CONTINUOUS"}})", "0", "", 0, 0, 0, ""},
      // SIM plan only with "type".
      {R"({"sim_server_data": {"expiration_time": 4}})", "0", "", 0, 0, 0, ""},
      {R"({"sim_server_data": {"type": "", "expiration_time": 4}})", "0", "", 0, 0, 0, ""},
      // Wrong types never fail the item.
      {R"({"id": [1], "name": 5, "is_online": "1", "server_data": "x"})", "0", "", 0, 0, 0, ""},
  };
  // Each expectation prints its JSON, so a failing row can be identified.
  for (const auto& c : cases) {
    DeviceRecord r = Read(c.json);
    EXPECT_EQ(r.id, c.id) << c.json;
    EXPECT_EQ(r.p2p_platform, c.platform) << c.json;
    EXPECT_EQ(r.cloud_expiry, c.expiry) << c.json;
    EXPECT_EQ(r.cloud_mode, c.mode) << c.json;
    EXPECT_EQ(r.cloud_days, c.days) << c.json;
    EXPECT_EQ(r.sim_type, c.sim_type) << c.json;
  }
  // Unlike name, is_online accepts numeric text: "1" reads as 1, while a numeric name stays empty.
  EXPECT_EQ(Read(R"({"is_online": "1"})").is_online, 1);
  EXPECT_EQ(Read(R"({"name": 5})").name, "");
}

}  // namespace
