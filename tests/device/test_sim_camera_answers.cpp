// The simulated camera's answer contents, without a network.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/byte_order.h"
#include "device/connect_params.h"
#include "device/device_caps.h"
#include "device/device_commands.h"
#include "sim/camera/camera_answers.h"

namespace {

// Checks the simulated camera's answer builders directly, without a network. The capability JSON
// is parsed back through ParseDeviceCaps, and SD record lists are built over time windows and then
// split into list packets. Password fields are checked against the configured password and against
// time tokens. Day builds times on one fixed date, so the windows differ only by clock time.
DeviceTime Day(int hour, int minute, int second) {
  DeviceTime t;
  t.year = 2024;
  t.month = 3;
  t.day = 15;
  t.hour = static_cast<uint8_t>(hour);
  t.minute = static_cast<uint8_t>(minute);
  t.second = static_cast<uint8_t>(second);
  return t;
}

// The config is turned into JSON and parsed back, so each expectation checks the builder and the
// parser together: for example, "2,independ" must come out as two lenses with none linked.
TEST(SimCameraAnswers, CapabilityJsonRoundTrips) {
  SimCameraConfig c;
  c.multi_channels = "2,independ";
  c.support_ptz = "yes";
  c.cap_zoom = "2lenses;times:L1.0,E3.0F6.0";
  c.ext_instructions = "pbrate";
  c.is_4g = true;
  c.battery_cam = "Dormant";
  c.sd_total_mb = 32000;
  DeviceCaps caps;
  ParseDeviceCaps(BuildCapabilityJson(c).c_str(), &caps);
  EXPECT_EQ(caps.lens_count, 2);
  EXPECT_EQ(caps.linked_lenses, 0);
  EXPECT_EQ(caps.ptz_modes, 0x5u);
  EXPECT_EQ(caps.zoom.total_steps, 3);
  EXPECT_EQ(caps.ext_instructions, EXT_PBRATE);
  EXPECT_EQ(caps.is_4g, 1);
  // No type field is set in this config, yet the parsed keyword is expected to be lpsim.
  EXPECT_STREQ(caps.type_keyword, "lpsim");
  // This expectation comes with a nonzero sd_total_mb.
  EXPECT_EQ(caps.sd_present, 1);
}

TEST(SimCameraAnswers, RecordsSpreadOverTheDay) {
  // Asking for 24 records over a whole day gives one per hour: record 1 starts at hour 1 and lasts
  // 60 seconds.
  auto all = BuildSdRecords(24, Day(0, 0, 0), Day(23, 59, 59));
  ASSERT_EQ(all.size(), 24u);
  EXPECT_EQ(all[1].start.hour, 1);
  EXPECT_EQ(all[1].duration_sec, 60u);
  // The window from 12:00:00 to 17:59:59 holds the six hourly starts 12 through 17.
  auto afternoon = BuildSdRecords(24, Day(12, 0, 0), Day(17, 59, 59));
  EXPECT_EQ(afternoon.size(), 6u);
  // A zero count, and an end before the start, both yield an empty list.
  EXPECT_TRUE(BuildSdRecords(0, Day(0, 0, 0), Day(23, 59, 59)).empty());
  EXPECT_TRUE(BuildSdRecords(24, Day(12, 0, 0), Day(11, 0, 0)).empty());
  // A window of many years stays bounded.
  DeviceTime far = Day(0, 0, 0);
  far.year = 2037;
  // At 43200 a day, thirteen years would run to hundreds of millions of records; the builder is
  // expected to stay at or below 100000.
  EXPECT_LE(BuildSdRecords(43200, Day(0, 0, 0), far).size(), 100000u);
}

TEST(SimCameraAnswers, PacketsCarryAtMost255Records) {
  // In each case, an announced value of -1 means the total sent is the record count; otherwise the
  // announced value is sent as the total, as the last case shows with 5.
  const struct {
    size_t records;
    int64_t announced;
    size_t packets;
    uint32_t total;
  } kCases[] = {{0, -1, 1, 0},     {1, -1, 1, 1},     {255, -1, 1, 255},
                {256, -1, 2, 256}, {600, -1, 3, 600}, {600, 5, 3, 5}};
  for (const auto& c : kCases) {
    // Default records are enough, since only the counts and the framing are checked.
    std::vector<SdRecord> records(c.records);
    auto packets = BuildSdListPackets(records, c.announced);
    ASSERT_EQ(packets.size(), c.packets) << c.records;
    size_t sum = 0;
    for (size_t i = 0; i < packets.size(); ++i) {
      const auto& p = packets[i];
      EXPECT_LE(p.size(), static_cast<size_t>(kSdListPacketMax));
      // Bytes 4 to 7 carry the total in little-endian order, and it is the same in every packet of
      // a list.
      EXPECT_EQ(ReadLe32(p.data() + 4), c.total);
      // Byte 9 is nonzero only in the last packet.
      EXPECT_EQ(p[9] != 0, i + 1 == packets.size());
      // Byte 10 counts the records in this packet; for 600 records that is 255, 255 and 90, giving
      // three packets.
      EXPECT_EQ(p.size(), kSdListHeaderSize + p[10] * kSdRecordSize);
      sum += p[10];
    }
    EXPECT_EQ(sum, c.records);
  }
}

TEST(SimCameraAnswers, PasswordsAndTimeTokens) {
  SimCameraConfig c;
  // The password is 54 bytes long, but the 48-byte field can hold only its first 48.
  c.password = std::string(50, 'p') + "tail";
  c.uuid = "uuid-7";
  c.device_type = "wifi";
  uint8_t field[48];
  memset(field, 'p', sizeof field);  // the first 48 bytes, no terminator
  // The field is accepted because it matches the first 48 bytes of the password, even though the
  // password goes on past them.
  EXPECT_TRUE(PasswordAccepted(c, field, 1700000000));
  field[47] = 'x';
  EXPECT_FALSE(PasswordAccepted(c, field, 1700000000));

  // The token is built from the clock value and the uuid, then copied zero-padded into the field.
  std::string token = MakeTimeToken(1700000000, "uuid-7");
  memset(field, 0, sizeof field);
  memcpy(field, token.data(), token.size());
  EXPECT_FALSE(PasswordAccepted(c, field, 1700000000));  // not a low-power type
  c.device_type = "lpwifi";
  // A clock 100 seconds off is accepted; at 1000 seconds off the next line expects a refusal.
  EXPECT_TRUE(PasswordAccepted(c, field, 1700000100));
  EXPECT_FALSE(PasswordAccepted(c, field, 1700001000));  // too far off the clock
}

}  // namespace
