/*
 * Builds the contents of a simulated camera's answers: the capability JSON, the SD card's
 * recording list and its packets, the recording found at a playback time, and the password check.
 * Recordings are never stored. BuildSdRecords and FindSdRecording both compute them from the same
 * SdCardPlan through PerDay and RecordSeconds, so the list a viewer sees and the recording it
 * plays back agree on start times and lengths. BuildSdListPackets then splits a record list into
 * packets, each carrying the total count, a last-packet flag and its own record count.
 */
#include "sim/camera/camera_answers.h"

#include <cjson/cJSON.h>

#include <algorithm>
#include <cstring>

#include "base/byte_order.h"
#include "device/connect_params.h"
#include "device/device_commands.h"

namespace {

// A viewer may ask for any window; the answer never grows past this.
constexpr size_t kMaxAnswerRecords = 100000;
// 86400 / 43200 = 2, so the spacing between recordings is never below 2 seconds. That keeps
// RecordSeconds' minimum of 2 from exceeding the spacing.
constexpr int kMaxPerDay = 43200;  // one recording every 2 seconds
// A packet may hold 257 records, but its count field is one byte: 255 is the
// most a packet can announce truthfully.
constexpr size_t kRecordsPerPacket = 255;

// Empty values are left out of the object entirely rather than sent as "".
void AddString(cJSON* object, const char* name, const std::string& value) {
  if (!value.empty()) cJSON_AddStringToObject(object, name, value.c_str());
}

}  // namespace

std::string BuildCapabilityJson(const SimCameraConfig& c) {
  // A configured caps_json is returned verbatim, and none of the fields below are used.
  if (!c.caps_json.empty()) return c.caps_json;
  cJSON* root = cJSON_CreateObject();
  cJSON* feature = cJSON_AddObjectToObject(root, "feature");
  AddString(feature, "MultiChannels", c.multi_channels);
  AddString(feature, "SupportPTZ", c.support_ptz);
  AddString(feature, "Cap-Zoom", c.cap_zoom);
  AddString(feature, "ExtInstructions", c.ext_instructions);
  if (c.is_4g) cJSON_AddStringToObject(feature, "4G", "yes");
  AddString(feature, "BatteryCam", c.battery_cam);
  AddString(feature, "DeviceType", c.device_kind);
  cJSON* setting = cJSON_AddObjectToObject(root, "setting");
  cJSON_AddNumberToObject(setting, "SDTotal", c.sd_total_mb);
  char* text = cJSON_PrintUnformatted(root);
  std::string json = text ? text : "{}";
  cJSON_free(text);
  cJSON_Delete(root);
  return json;
}

SdCardPlan SdCardPlanOf(const SimCameraConfig& config) {
  SdCardPlan plan;
  plan.per_day = config.sd_records_per_day;
  plan.record_sec = config.sd_record_sec;
  plan.tags = config.sd_tags;
  return plan;
}

namespace {

int PerDay(const SdCardPlan& plan) { return std::min(plan.per_day, kMaxPerDay); }

// With per_day 24 the step is 3600: record_sec 60 gives 60, record_sec 5000 gives 3599, and
// record_sec 1 gives 2. With a step of 2, the minimum of 2 wins over step - 1.
uint32_t RecordSeconds(const SdCardPlan& plan, int step) {
  return static_cast<uint32_t>(std::max(2, std::min(plan.record_sec, step - 1)));
}

uint8_t TagOf(const SdCardPlan& plan, int i) {
  // Tags cycle by the recording's index within its day. With the default {0,1,2}, the fourth
  // recording of each day gets tag 0.
  return plan.tags.empty() ? 0 : plan.tags[static_cast<size_t>(i) % plan.tags.size()];
}

// Local midnight of the day that holds `t`.
int64_t LocalMidnight(int64_t t) {
  DeviceTime d = DeviceTimeFromSeconds(t);
  d.hour = d.minute = d.second = 0;
  return SecondsFromDeviceTime(d);
}

}  // namespace

std::vector<SdRecord> BuildSdRecords(const SdCardPlan& plan, const DeviceTime& start,
                                     const DeviceTime& end) {
  std::vector<SdRecord> records;
  const int per_day = PerDay(plan);
  if (per_day <= 0) return records;
  int64_t from = SecondsFromDeviceTime(start);
  int64_t to = SecondsFromDeviceTime(end);
  if (to < from) return records;
  // Integer division: per_day 7 gives a step of 12342, so the last recording starts before
  // midnight and the leftover seconds stay empty.
  const int step = 86400 / per_day;
  const uint32_t duration = RecordSeconds(plan, step);
  DeviceTime midnight = start;
  midnight.hour = midnight.minute = midnight.second = 0;
  // The loop begins at midnight of the start day. Recordings before `from` are generated and then
  // skipped, so every day uses the same grid; both ends of the range are inclusive.
  for (int64_t day = SecondsFromDeviceTime(midnight); day <= to; day += 86400) {
    for (int i = 0; i < per_day; ++i) {
      int64_t t = day + static_cast<int64_t>(i) * step;
      if (t < from || t > to) continue;
      // The cap is checked before each push, so at most kMaxAnswerRecords records are returned,
      // and they are the oldest ones.
      if (records.size() >= kMaxAnswerRecords) return records;
      SdRecord r;
      r.start = DeviceTimeFromSeconds(t);
      r.duration_sec = duration;
      r.event_type = TagOf(plan, i);
      records.push_back(r);
    }
  }
  return records;
}

std::vector<SdRecord> BuildSdRecords(int per_day, const DeviceTime& start, const DeviceTime& end) {
  SdCardPlan plan;
  plan.per_day = per_day;
  return BuildSdRecords(plan, start, end);
}

bool FindSdRecording(const SdCardPlan& plan, int64_t t, int64_t* start, uint32_t* duration) {
  const int per_day = PerDay(plan);
  if (per_day <= 0) return false;
  const int step = 86400 / per_day;
  const uint32_t length = RecordSeconds(plan, step);
  // The day before (its last recording may reach past midnight), that day and the next two.
  for (int k = -1; k <= 2; ++k) {
    const int64_t day = LocalMidnight(t + k * 86400);
    // first estimates the earliest index that could still be running at t. For example, with step
    // 3600, length 60 and t = day + 7230: first = (7230 - 60) / 3600 = 1. Recording 1 ends at 3660
    // and is skipped; recording 2 covers 7200 to 7260 and is returned. On days after t, first is
    // negative and clamps to 0.
    int64_t first = (t - day - length) / step;
    for (int64_t i = std::max<int64_t>(0, first); i < per_day; ++i) {
      const int64_t s = day + i * step;
      // The first match is either the recording that covers t or the next one to start. Days are
      // scanned from the earliest, so the earliest match wins.
      if (s + length > t) {
        *start = s;
        *duration = length;
        return true;
      }
    }
  }
  return false;
}

std::vector<std::vector<uint8_t>> BuildSdListPackets(const std::vector<SdRecord>& records,
                                                     int64_t announced_total) {
  // A non-negative announced_total replaces the true count in each header; it is truncated to 32
  // bits.
  uint32_t total = announced_total < 0 ? static_cast<uint32_t>(records.size())
                                       : static_cast<uint32_t>(announced_total);
  std::vector<std::vector<uint8_t>> packets;
  size_t next = 0;
  // The do/while yields one packet with a count of 0 and the last flag set when the list is empty.
  do {
    size_t n = std::min<size_t>(records.size() - next, kRecordsPerPacket);
    std::vector<uint8_t> p(kSdListHeaderSize + n * kSdRecordSize, 0);
    WriteLe32(p.data() + 4, total);
    // Byte 9 flags the final packet and byte 10 holds its record count. For example, 600 records
    // go out as 255, 255 and 90, and only the third packet is flagged as last.
    p[9] = next + n == records.size() ? 1 : 0;
    p[10] = static_cast<uint8_t>(n);
    for (size_t k = 0; k < n; ++k) {
      PutSdRecord(p.data() + kSdListHeaderSize + k * kSdRecordSize, records[next + k]);
    }
    next += n;
    packets.push_back(std::move(p));
  } while (next < records.size());
  return packets;
}

bool PasswordAccepted(const SimCameraConfig& c, const uint8_t* field, uint64_t now_sec) {
  // strnlen stops at the first zero byte or at kAuthPasswordMax, so a full field with no
  // terminator is still read within bounds.
  std::string given(reinterpret_cast<const char*>(field),
                    strnlen(reinterpret_cast<const char*>(field), kAuthPasswordMax));
  // The viewer sends at most the first 48 bytes of a password.
  if (given == c.password.substr(0, kAuthPasswordMax)) return true;
  // A time token is tried only after the plain password fails, and only for low-power types. It is
  // checked against the uuid, with auth_skew_sec as the allowed skew.
  return IsLowPowerType(c.device_type) &&
         CheckTimeToken(given, c.uuid, now_sec, static_cast<uint64_t>(c.auth_skew_sec));
}
