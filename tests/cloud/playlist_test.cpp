#include "cloud/playlist.h"

#include <gtest/gtest.h>

namespace {

CloudRecord Rec(int64_t start, int32_t duration, int32_t ossid = 1) {
  CloudRecord r;
  r.start = start;
  r.duration = duration;
  r.ossid = ossid;
  return r;
}

std::vector<int64_t> Times(const std::vector<PlaylistSlot>& slots) {
  std::vector<int64_t> t;
  for (const auto& s : slots) t.push_back(s.time);
  return t;
}

constexpr int64_t k10 = 36000;  // 10:00:00 of day 0

TEST(Playlist, LocateIntoTheMiddleKeepsTheRecordingsGrid) {
  auto slots = BuildPlaylist({Rec(k10 + 2, 20)}, k10 + 9);
  EXPECT_EQ(Times(slots), (std::vector<int64_t>{k10 + 7, k10 + 12, k10 + 17}));
  EXPECT_EQ(slots[0].status, SLOT_NOT_FETCHED);
  EXPECT_EQ(slots[0].reserved, 0);
}

TEST(Playlist, BeforeInGapAndAfter) {
  std::vector<CloudRecord> list = {Rec(k10, 10), Rec(k10 + 100, 10, 2)};
  EXPECT_EQ(Times(BuildPlaylist(list, k10 - 50)), (std::vector<int64_t>{k10, k10 + 5}));
  auto gap = BuildPlaylist(list, k10 + 50);
  EXPECT_EQ(Times(gap), (std::vector<int64_t>{k10 + 100, k10 + 105}));
  EXPECT_EQ(gap[0].ossid, 2);
  EXPECT_TRUE(BuildPlaylist(list, k10 + 111).empty());  // after the last: nothing
  EXPECT_TRUE(BuildPlaylist({}, k10).empty());
  // Exactly the end of the last recording counts as inside it: at most one slot.
  EXPECT_LE(BuildPlaylist(list, k10 + 110).size(), 1u);
}

TEST(Playlist, AFourSecondGapJoinsATenSecondGapSplits) {
  auto joined = BuildPlaylist({Rec(k10, 10), Rec(k10 + 14, 10)}, k10);
  EXPECT_EQ(Times(joined), (std::vector<int64_t>{k10, k10 + 5, k10 + 14, k10 + 19}));
  auto split = BuildPlaylist({Rec(k10, 10), Rec(k10 + 20, 10)}, k10);
  EXPECT_EQ(Times(split), (std::vector<int64_t>{k10, k10 + 5}));
  // The second run is what a locate at the first run's end + 5 finds.
  EXPECT_EQ(Times(BuildPlaylist({Rec(k10, 10), Rec(k10 + 20, 10)}, k10 + 10)),
            (std::vector<int64_t>{k10 + 20, k10 + 25}));
}

TEST(Playlist, AtMostOneHour) {
  auto slots = BuildPlaylist({Rec(k10, 7200)}, k10);
  ASSERT_EQ(slots.size(), kMaxPlaylistSlots);
  EXPECT_EQ(slots.back().time, k10 + 3595);
  // The next hour follows from the automatic relocate.
  EXPECT_EQ(BuildPlaylist({Rec(k10, 7200)}, k10 + 3600).front().time, k10 + 3600);
}

}  // namespace
