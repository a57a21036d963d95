/*
 * Converts between seconds since 1970 and DeviceTime in local time. It packs a DeviceTime into 8
 * bytes (little-endian year, then month, day, weekday, hour, minute, second). It packs an SdRecord
 * into 16 bytes: the time, a little-endian duration at 8, the event type at 12 and zeros after
 * that.
 */
#include "device/device_time.h"

#include <cstring>
#include <ctime>

#include "base/byte_order.h"
#include "base/local_time.h"

DeviceTime DeviceTimeFromSeconds(int64_t seconds) {
  time_t t = static_cast<time_t>(seconds);
  struct tm lt;
  memset(&lt, 0, sizeof lt);
  localtime_r(&t, &lt);
  DeviceTime dt;
  // tm counts years from 1900 and months from 0: tm_year 124 and tm_mon 0 give year 2024, month 1.
  dt.year = static_cast<uint16_t>(lt.tm_year + 1900);
  dt.month = static_cast<uint8_t>(lt.tm_mon + 1);
  dt.day = static_cast<uint8_t>(lt.tm_mday);
  dt.weekday = static_cast<uint8_t>(lt.tm_wday);
  dt.hour = static_cast<uint8_t>(lt.tm_hour);
  dt.minute = static_cast<uint8_t>(lt.tm_min);
  dt.second = static_cast<uint8_t>(lt.tm_sec);
  return dt;
}

int64_t SecondsFromDeviceTime(const DeviceTime& dt) {
  // This -1 is what comes back when LocalTimeToSeconds leaves the value untouched.
  int64_t seconds = -1;
  LocalTimeToSeconds(dt.year, dt.month, dt.day, dt.hour, dt.minute, dt.second, &seconds);
  return seconds;
}

void PutDeviceTime(uint8_t* p, const DeviceTime& dt) {
  WriteLe16(p, dt.year);
  p[2] = dt.month;
  p[3] = dt.day;
  p[4] = dt.weekday;
  p[5] = dt.hour;
  p[6] = dt.minute;
  p[7] = dt.second;
}

DeviceTime GetDeviceTime(const uint8_t* p) {
  DeviceTime dt;
  dt.year = ReadLe16(p);
  dt.month = p[2];
  dt.day = p[3];
  dt.weekday = p[4];
  dt.hour = p[5];
  dt.minute = p[6];
  dt.second = p[7];
  return dt;
}

void PutSdRecord(uint8_t* p, const SdRecord& r) {
  memset(p, 0, kSdRecordSize);
  PutDeviceTime(p, r.start);
  WriteLe32(p + 8, r.duration_sec);
  p[12] = r.event_type;
}

SdRecord GetSdRecord(const uint8_t* p) {
  SdRecord r;
  r.start = GetDeviceTime(p);
  r.duration_sec = ReadLe32(p + 8);
  r.event_type = p[12];
  return r;
}
