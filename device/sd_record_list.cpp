/*
 * Filters the camera's SD list and converts it. Each entry's start must lie within the header's
 * bounds, and its duration must run from kSdShortestRecording to twice the window. Survivors
 * become CloudRecords, and a stable sort by start keeps answer order among equal starts.
 */
#include "device/sd_record_list.h"

#include <algorithm>
#include <climits>

std::vector<CloudRecord> AcceptSdRecords(const std::vector<SdRecord>& answer, int64_t window_sec) {
  // A window of 3600 allows up to 7200 seconds. A negative window gives 0, which rejects every
  // entry. The INT32_MAX cap keeps the int32_t cast below in range.
  const int64_t longest = std::min<int64_t>(2 * std::max<int64_t>(window_sec, 0), INT32_MAX);
  std::vector<CloudRecord> out;
  out.reserve(answer.size());
  for (const SdRecord& entry : answer) {
    int64_t start = SecondsFromDeviceTime(entry.start);
    if (start < kSdEarliestStart || start > kSdLatestStart) continue;
    if (entry.duration_sec < kSdShortestRecording || entry.duration_sec > longest) continue;
    CloudRecord record;
    record.tag = entry.event_type;
    record.ossid = 0;
    record.start = start;
    record.duration = static_cast<int32_t>(entry.duration_sec);
    out.push_back(record);
  }
  std::stable_sort(out.begin(), out.end(),
                   [](const CloudRecord& a, const CloudRecord& b) { return a.start < b.start; });
  return out;
}
