// CloudRecord: one contiguous cloud recording of a camera, and the reading,
// sorting and merging of a day's record list as the service returns it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class JsonRef;

struct CloudRecord {
  int32_t tag = 0;         // event code, see CloudTagCode
  int32_t ossid = 0;       // storage location holding the files; selects the credentials
  int64_t start = 0;       // seconds since 1970 (UTC)
  int32_t duration = 0;    // seconds; end = start + duration
  std::string image_path;  // thumbnail of the recording
  bool is_body = false;    // the event involved a person
};

// Event tag codes: "none" 0, "motion" 1, "body" 2, "sound" 3, "pir" 4,
// "smoke" 5, "tempL" 6, "tempH" 7, "humidL" 8, "humidH" 9, "generic" 10,
// "fire" 11. Exact, case-sensitive match; anything else (or null) gives 0.
int32_t CloudTagCode(const char* tag);
// The name of a code, "none" for an unknown one.
const char* CloudTagName(int32_t code);

// Reads the record items of a day in order, keeping only items with a
// positive start and a positive duration that fits 32 bits.
std::vector<CloudRecord> ReadCloudRecords(const JsonRef& items);

// Sorts by start and merges neighbours of the same ossid and tag that touch
// or overlap: the earlier entry then ends where the later one ends.
void SortAndMergeCloudRecords(std::vector<CloudRecord>* records);
