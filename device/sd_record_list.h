// The SD card's record list as the timeline shows it: which entries of the
// camera's answer are believed, and their conversion into CloudRecords.
#pragma once

#include <cstdint>
#include <vector>

#include "account/cloud_record.h"
#include "device/device_time.h"

// Starts outside 2010-01-01 00:00 to 2040-01-01 00:00 at UTC+8 (both
// included) come from a camera whose clock was never set, or from garbage.
inline constexpr int64_t kSdEarliestStart = 1262275200;
inline constexpr int64_t kSdLatestStart = 2208960000;
// Shorter recordings cannot be played; longer than twice the asked window
// cannot be real.
inline constexpr uint32_t kSdShortestRecording = 2;

// The accepted entries, in answer order turned into CloudRecords (tag = event
// type, storage location 0, start in seconds since 1970 read as local time),
// then sorted by start.
std::vector<CloudRecord> AcceptSdRecords(const std::vector<SdRecord>& answer, int64_t window_sec);
