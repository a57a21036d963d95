// The contents of a simulated camera's answers, free of any I/O.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "device/device_time.h"
#include "sim/camera/sim_camera_config.h"

// The capability answer (0x8024): {"feature":{...},"setting":{"SDTotal":N}}.
std::string BuildCapabilityJson(const SimCameraConfig& config);

// What the SD card holds: every day `per_day` recordings spread evenly over
// it from local midnight, each `record_sec` long (at most the spacing less a
// second, at least 2), their event types taken from `tags` in turn.
struct SdCardPlan {
  int per_day = 24;
  int record_sec = 60;
  std::vector<uint8_t> tags = {0, 1, 2};
};

SdCardPlan SdCardPlanOf(const SimCameraConfig& config);

// The recordings between `start` and `end` (local times), oldest first.
std::vector<SdRecord> BuildSdRecords(const SdCardPlan& plan, const DeviceTime& start,
                                     const DeviceTime& end);
// The same with the default length and tags.
std::vector<SdRecord> BuildSdRecords(int per_day, const DeviceTime& start, const DeviceTime& end);

// The recording that holds `t`, else the first one after it (within two
// days); false when the plan has none. The same recordings as the list answer.
bool FindSdRecording(const SdCardPlan& plan, int64_t t, int64_t* start, uint32_t* duration);

// The list answer (0x8000) in packets of at most 255 records (the count
// field is one byte); one empty
// last packet when there are none. `announced_total` < 0 = the true count.
std::vector<std::vector<uint8_t>> BuildSdListPackets(const std::vector<SdRecord>& records,
                                                     int64_t announced_total);

// Whether the password field of an authentication body (48 bytes, zero
// padded or full) is accepted: the device password, or for low-power
// cameras also a valid time token.
bool PasswordAccepted(const SimCameraConfig& config, const uint8_t* field, uint64_t now_sec);
