#include "account/cloud_record.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "account/json_ref.h"

namespace {

constexpr const char* kTagNames[] = {"none",  "motion", "body",   "sound",  "pir",     "smoke",
                                     "tempL", "tempH",  "humidL", "humidH", "generic", "fire"};
constexpr int32_t kTagCount = static_cast<int32_t>(std::size(kTagNames));

int32_t ClampDuration(int64_t d) {
  return static_cast<int32_t>(std::min<int64_t>(d, std::numeric_limits<int32_t>::max()));
}

}  // namespace

int32_t CloudTagCode(const char* tag) {
  if (!tag) return 0;
  for (int32_t i = 0; i < kTagCount; ++i) {
    if (strcmp(tag, kTagNames[i]) == 0) return i;
  }
  return 0;
}

const char* CloudTagName(int32_t code) {
  return code >= 0 && code < kTagCount ? kTagNames[code] : kTagNames[0];
}

std::vector<CloudRecord> ReadCloudRecords(const JsonRef& items) {
  std::vector<CloudRecord> out;
  if (items.Kind() != JsonRef::kArray) return out;
  items.ForEach([&out](const JsonRef& item) {
    int64_t start = item["start_time"].Integer();
    int64_t end = item["end_time"].Integer();
    // Computed in 64 bits: a span that does not fit 32 bits is dropped, not wrapped.
    if (start <= 0 || end <= start || end - start > std::numeric_limits<int32_t>::max()) return;
    CloudRecord r;
    r.start = start;
    r.duration = static_cast<int32_t>(end - start);
    r.tag = CloudTagCode(item["tag"].StringOrNull());
    // The ossid is a decimal text; a JSON number does not count.
    r.ossid = static_cast<int32_t>(LeadingDecimal(item["ossid"].StringOrNull()));
    r.image_path = item["image_path"].String();
    r.is_body = item["is_body"].Integer() != 0;
    out.push_back(std::move(r));
  });
  return out;
}

void SortAndMergeCloudRecords(std::vector<CloudRecord>* records) {
  auto& v = *records;
  std::stable_sort(v.begin(), v.end(),
                   [](const CloudRecord& a, const CloudRecord& b) { return a.start < b.start; });
  if (v.empty()) return;
  size_t current = 0;
  for (size_t next = 1; next < v.size(); ++next) {
    CloudRecord& cur = v[current];
    const CloudRecord& nx = v[next];
    bool separate =
        nx.ossid != cur.ossid || cur.start + cur.duration < nx.start || nx.tag != cur.tag;
    if (separate) {
      if (++current != next) v[current] = std::move(v[next]);
      continue;
    }
    // Absorbed: the merged entry covers both, so a short clip inside a long
    // one never cuts the long one's end off the timeline.
    int64_t end = std::max<int64_t>(static_cast<int64_t>(cur.start) + cur.duration,
                                    static_cast<int64_t>(nx.start) + nx.duration);
    cur.duration = ClampDuration(end - cur.start);
  }
  v.resize(current + 1);
}
