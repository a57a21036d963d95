// DeviceTime: the camera's 8-byte local date and time, and SdRecord, one
// recording of the SD card's list.
#pragma once

#include <cstdint>

struct DeviceTime {
  uint16_t year = 0;    // full year, e.g. 2024
  uint8_t month = 0;    // 1-12
  uint8_t day = 0;      // 1-31
  uint8_t weekday = 0;  // 0-6, 0 = Sunday
  uint8_t hour = 0;
  uint8_t minute = 0;
  uint8_t second = 0;
};

inline constexpr int kDeviceTimeSize = 8;

// Local time of `seconds` since 1970.
DeviceTime DeviceTimeFromSeconds(int64_t seconds);

// Back to seconds since 1970 (local time); the weekday is ignored and
// daylight saving applies when it is in force on that date.
int64_t SecondsFromDeviceTime(const DeviceTime& time);

void PutDeviceTime(uint8_t* p, const DeviceTime& time);
DeviceTime GetDeviceTime(const uint8_t* p);

struct SdRecord {
  DeviceTime start;
  uint32_t duration_sec = 0;
  uint8_t event_type = 0;  // the tag codes of the cloud records
};

inline constexpr int kSdRecordSize = 16;

void PutSdRecord(uint8_t* p, const SdRecord& record);
SdRecord GetSdRecord(const uint8_t* p);
