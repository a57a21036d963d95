// The contents of a simulated camera's answers, free of any I/O.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "device/device_time.h"
#include "sim/camera/sim_camera_config.h"

// The capability answer (0x8024): {"feature":{...},"setting":{"SDTotal":N}}.
std::string BuildCapabilityJson(const SimCameraConfig& config);

// The recordings between `start` and `end` (local times): every day holds
// `per_day` recordings spread evenly over it, oldest first.
std::vector<SdRecord> BuildSdRecords(int per_day, const DeviceTime& start, const DeviceTime& end);

// The list answer (0x8000) in packets of at most 255 records (the count
// field is one byte); one empty
// last packet when there are none. `announced_total` < 0 = the true count.
std::vector<std::vector<uint8_t>> BuildSdListPackets(const std::vector<SdRecord>& records,
                                                     int64_t announced_total);

// Whether the password field of an authentication body (48 bytes, zero
// padded or full) is accepted: the device password, or for low-power
// cameras also a valid time token.
bool PasswordAccepted(const SimCameraConfig& config, const uint8_t* field, uint64_t now_sec);
