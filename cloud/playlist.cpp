#include "cloud/playlist.h"

#include <algorithm>

#include "cloud/oss_cacher.h"

std::vector<PlaylistSlot> BuildPlaylist(const std::vector<CloudRecord>& records, int64_t t) {
  std::vector<PlaylistSlot> slots;
  if (records.empty()) return slots;
  auto end_of = [](const CloudRecord& r) { return r.start + r.duration; };

  // The entry that holds t, or the next one after a gap (or before the first).
  size_t i = 0;
  int64_t slot = 0;
  for (;; ++i) {
    if (i == records.size()) return slots;  // after the last recording
    const CloudRecord& r = records[i];
    if (t < r.start) {
      slot = r.start;
      break;
    }
    // Exactly the end of the last recording counts as inside it.
    if (t < end_of(r) || (i + 1 == records.size() && t == end_of(r))) {
      slot = t - (t - r.start) % kSlotSeconds;
      break;
    }
  }

  while (true) {
    const CloudRecord& r = records[i];
    for (; slot < end_of(r); slot += kSlotSeconds) {
      if (slots.size() == kMaxPlaylistSlots) return slots;
      slots.emplace_back(r.ossid, slot);
    }
    if (++i == records.size()) break;
    if (records[i].start > slot + kSlotSeconds) break;  // never across a gap
    slot = std::max(slot, records[i].start);
  }
  return slots;
}
