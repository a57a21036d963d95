// The cloud player's playlist: five-second slots built from a day's merged
// recording list, starting at a chosen moment, never spanning a gap of more
// than one slot and never longer than an hour.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "account/cloud_record.h"

// One hour of slots: the next hour follows through the automatic relocate.
inline constexpr size_t kMaxPlaylistSlots = 720;

enum : int32_t {
  SLOT_NOT_FETCHED = 0,
  SLOT_FETCHING = 1,  // also left when a fetch failed for a passing reason
  SLOT_MISSING = 2,   // 404 or no local file could be made
  SLOT_CACHED = 4,
};

struct PlaylistSlot {
  int32_t ossid = 0;
  int64_t time = 0;      // slot start, seconds since 1970
  int32_t reserved = 0;  // always 0
  // Written by the download thread, read by the player thread.
  std::atomic<int32_t> status{SLOT_NOT_FETCHED};

  PlaylistSlot() = default;
  PlaylistSlot(int32_t o, int64_t t) : ossid(o), time(t) {}
  PlaylistSlot(const PlaylistSlot& other)
      : ossid(other.ossid),
        time(other.time),
        reserved(other.reserved),
        status(other.status.load()) {}
  PlaylistSlot& operator=(const PlaylistSlot& other) {
    ossid = other.ossid;
    time = other.time;
    reserved = other.reserved;
    status = other.status.load();
    return *this;
  }
};

// The slots from time `t` on (`records` sorted by start): empty when the
// list is empty or `t` lies after the end of the last recording.
std::vector<PlaylistSlot> BuildPlaylist(const std::vector<CloudRecord>& records, int64_t t);
