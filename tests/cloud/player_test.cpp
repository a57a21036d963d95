// The cloud player over files already in the cache (no network): key-frame
// resynchronisation, positions, jumps, pacing, growing buffers, the second
// lens, and the idle state.
#include <gtest/gtest.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "cloud/cs_player.h"
#include "cloud/oss_cacher.h"
#include "sim/media/clip.h"
#include "sim/store/data_writer.h"
#include "tests/support/recording_sink.h"

namespace {

using Clock = std::chrono::steady_clock;

// A sink that also notes when each frame arrived.
class TimedSink : public RecordingSink {
 public:
  void OnFrame(uint32_t type, uint32_t ts, const uint8_t* data, uint32_t len, int key) override {
    {
      std::lock_guard<std::mutex> l(time_mutex_);
      arrivals_.push_back(Clock::now());
    }
    RecordingSink::OnFrame(type, ts, data, len, key);
  }
  std::vector<Clock::time_point> Arrivals() {
    std::lock_guard<std::mutex> l(time_mutex_);
    return arrivals_;
  }

 private:
  std::mutex time_mutex_;
  std::vector<Clock::time_point> arrivals_;
};

// A fake clip: 250 frames, a key frame every 25, each frame's first bytes its index.
sim::Clip FakeClip(size_t frame_bytes = 64) {
  sim::Clip clip;
  for (int i = 0; i < 250; ++i) {
    sim::EncodedFrame f;
    f.data.assign(frame_bytes, static_cast<uint8_t>(i));
    f.data[0] = static_cast<uint8_t>(i >> 8);
    f.key = i % 25 == 0;
    clip.frames.push_back(f);
  }
  return clip;
}

class PlayerTest : public testing::Test {
 protected:
  void SetUp() override {
    root_ = testing::TempDir() + "zorvix-player-" + std::to_string(getpid());
    std::filesystem::create_directories(root_);
    record_.uuid = "cam1";
    record_.des_key = "des-key!";
    record_.id = "1";
    cacher_ = std::make_unique<COssCacher>(record_, root_);
    start_ =
        static_cast<int64_t>(time(nullptr)) / 3600 * 3600 - 7200;  // a whole hour, two hours ago
  }
  void TearDown() override { std::filesystem::remove_all(root_); }

  // Writes the files of a recording [start, start + seconds), except `skip` slots.
  void WriteRecording(int64_t start, int seconds, const sim::Clip& clip,
                      const sim::Clip* lens1 = nullptr, std::vector<int64_t> missing = {}) {
    for (int64_t slot = start; slot < start + seconds; slot += 5) {
      std::string key, path;
      cacher_->ObjectKey(slot, &key);
      ASSERT_TRUE(cacher_->LocalPath(key, &path));
      std::filesystem::create_directories(std::filesystem::path(path).parent_path());
      if (std::find(missing.begin(), missing.end(), slot) != missing.end()) {
        std::ofstream(path + ".nofile") << "";
        continue;
      }
      simstore::DataFileSpec params;
      params.des_key = record_.des_key;
      params.from_ms = slot * 1000;
      params.to_ms = std::min(slot + 5, start + seconds) * 1000;
      params.record_start_ms = start * 1000;
      std::ofstream(path, std::ios::binary) << simstore::MakeDataFile(params, clip, lens1);
    }
    CloudRecord r;
    r.start = start;
    r.duration = seconds;
    r.ossid = 1;
    records_.push_back(r);
  }

  template <typename F>
  static bool WaitFor(F done, int ms = 10000) {
    auto until = Clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
      if (Clock::now() > until) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }

  static std::vector<RecordingSink::Frame> Video(RecordingSink& sink, uint32_t lens = 0) {
    std::vector<RecordingSink::Frame> v;
    for (auto& f : sink.Frames()) {
      if (IsVideoCodec(FrameCodec(f.type)) && FrameLens(f.type) == lens) v.push_back(f);
    }
    return v;
  }

  std::string root_;
  DeviceRecord record_;
  std::unique_ptr<COssCacher> cacher_;
  std::vector<CloudRecord> records_;
  int64_t start_ = 0;
};

TEST_F(PlayerTest, StartsAtAKeyFrameAndReportsPositions) {
  WriteRecording(start_, 20, FakeClip());
  TimedSink sink;
  CCsPlayerFw player(nullptr, record_, cacher_.get());
  player.SetRecordList(records_);
  player.StartPlayer(&sink);
  player.SetSpeed(2);
  player.Locate(start_ + 7);  // slot start + 5, whose file begins at a key frame
  ASSERT_TRUE(WaitFor([&] { return Video(sink).size() >= 40; }));
  player.StopPlayer();
  auto video = Video(sink);
  EXPECT_EQ(video[0].key, 1);
  EXPECT_EQ(video[0].data[1], 125);  // clip frame 125 = 5 s into the recording
  for (size_t i = 1; i < video.size(); ++i)
    EXPECT_EQ(video[i].timestamp - video[i - 1].timestamp, 40u);
  auto events = sink.Events();
  ASSERT_FALSE(events.empty());
  std::vector<int64_t> positions;
  for (auto& e : events) {
    if (e.code == AV_EVENT_SEGMENT_START) positions.push_back(static_cast<uint32_t>(e.value));
  }
  ASSERT_GE(positions.size(), 2u);
  EXPECT_EQ(positions.back() - positions.front(), static_cast<int64_t>(positions.size()) - 1);
  EXPECT_LE(positions.front(), start_ + 7);
  EXPECT_GE(positions.front(), start_ + 5);
  EXPECT_EQ(sink.released, 1);
  EXPECT_TRUE(sink.muted);  // no sound at 4x
}

TEST_F(PlayerTest, FramesBeforeTheFirstKeyFrameAreDropped) {
  // A recording that starts mid-GOP: its first 10 frames are not key frames.
  sim::Clip clip = FakeClip();
  for (int i = 0; i < 10; ++i) clip.frames[i].key = false;
  WriteRecording(start_, 5, clip);
  RecordingSink sink;
  CCsPlayerFw player(nullptr, record_, cacher_.get());
  player.SetRecordList(records_);
  player.StartPlayer(&sink);
  player.SetSpeed(3);  // as fast as possible
  player.Locate(start_);
  ASSERT_TRUE(WaitFor([&] { return Video(sink).size() >= 5; }));
  player.StopPlayer();
  EXPECT_EQ(Video(sink)[0].data[1], 25);
  for (auto& f : sink.Frames()) EXPECT_NE(f.type, 0u);  // sync records never reach the sink
}

TEST_F(PlayerTest, SpeedOneDeliversFortyMsFramesTwentyMsApart) {
  WriteRecording(start_, 10, FakeClip());
  TimedSink sink;
  CCsPlayerFw player(nullptr, record_, cacher_.get());
  player.SetRecordList(records_);
  player.StartPlayer(&sink);
  player.SetSpeed(1);
  player.Locate(start_);
  ASSERT_TRUE(WaitFor([&] { return Video(sink).size() >= 60; }));
  player.StopPlayer();
  // Arrival times of the lens-0 video frames (every frame here is video or sound).
  auto frames = sink.Frames();
  auto arrivals = sink.Arrivals();
  std::vector<Clock::time_point> video;
  for (size_t i = 0; i < frames.size(); ++i) {
    if (IsVideoCodec(FrameCodec(frames[i].type))) video.push_back(arrivals[i]);
  }
  // The median gap, so that a moment when the whole machine stood still
  // (and the catch-up after it) does not decide the result.
  std::vector<double> gaps;
  for (size_t i = 11; i <= 50; ++i)
    gaps.push_back(std::chrono::duration<double, std::milli>(video[i] - video[i - 1]).count());
  std::nth_element(gaps.begin(), gaps.begin() + gaps.size() / 2, gaps.end());
  EXPECT_NEAR(gaps[gaps.size() / 2], 20.0, 4.0);
}

TEST_F(PlayerTest, AMissingSlotIsSkippedAndTheJumpStopsRecording) {
  WriteRecording(start_, 20, FakeClip(), nullptr, {start_ + 5, start_ + 10});
  RecordingSink sink;
  CCsPlayerFw player(nullptr, record_, cacher_.get());
  player.SetRecordList(records_);
  player.StartPlayer(&sink);
  player.SetSpeed(3);
  player.Locate(start_);
  ASSERT_TRUE(WaitFor([&] { return !Video(sink).empty(); }));
  player.StartRecord("/tmp/unused.mp4");  // the test sink only notes it
  ASSERT_TRUE(
      WaitFor([&] { return Video(sink).size() >= 250 && player.State() == CS_STATE_IDLE; }));
  player.StopPlayer();
  EXPECT_EQ(sink.record_stops, 1);
  auto video = Video(sink);
  ASSERT_EQ(video.size(), 250u);  // slots 0 and 15 whole, 5 and 10 skipped
  // Straight from the first file to the last one, which starts at a key frame
  // (the clip loops every ten seconds: 15 s is clip frame 125).
  EXPECT_EQ(video[125].data[1], 125);
  EXPECT_EQ(video[125].key, 1);
  EXPECT_GT(video[125].timestamp, video[124].timestamp);
}

TEST_F(PlayerTest, LargeFramesGrowTheBuffersAndTheSecondLensIsAnnounced) {
  sim::Clip big = FakeClip(400000);
  sim::Clip lens1 = FakeClip(100);
  WriteRecording(start_, 5, big, &lens1);
  RecordingSink sink;
  CCsPlayerFw player(nullptr, record_, cacher_.get());
  player.SetRecordList(records_);
  player.StartPlayer(&sink);
  player.SetSpeed(3);
  player.Locate(start_);
  ASSERT_TRUE(WaitFor([&] { return Video(sink, 1).size() >= 3 && Video(sink).size() >= 3; }));
  player.StopPlayer();
  EXPECT_EQ(Video(sink)[0].data.size(), 400000u);
  int second_lens_events = 0;
  for (auto& e : sink.Events()) {
    if (e.code == AV_EVENT_FIRST_FRAME_LENS1) {
      ++second_lens_events;
      EXPECT_EQ(e.value, reinterpret_cast<intptr_t>(&player));
    }
  }
  EXPECT_EQ(second_lens_events, 1);
}

TEST_F(PlayerTest, ALocateAfterTheLastRecordingLeavesThePlayerIdle) {
  WriteRecording(start_, 10, FakeClip());
  RecordingSink sink;
  CCsPlayerFw player(nullptr, record_, cacher_.get());
  player.SetRecordList(records_);
  player.StartPlayer(&sink);
  player.Locate(start_ + 60);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(player.State(), CS_STATE_IDLE);
  EXPECT_EQ(player.GetStatus() & 1, 1);
  player.StopPlayer();
  EXPECT_TRUE(sink.Frames().empty());
  EXPECT_TRUE(sink.Events().empty());
  EXPECT_EQ(player.GetStatus(), 0);
  player.StopPlayer();  // twice is fine
}

TEST_F(PlayerTest, TheNextRunFollowsThroughTheAutomaticRelocate) {
  WriteRecording(start_, 5, FakeClip());
  WriteRecording(start_ + 15, 5, FakeClip());  // ten seconds later: a second run
  RecordingSink sink;
  CCsPlayerFw player(nullptr, record_, cacher_.get());
  player.SetRecordList(records_);
  player.StartPlayer(&sink);
  player.SetSpeed(3);
  player.Locate(start_);
  ASSERT_TRUE(WaitFor([&] { return Video(sink).size() >= 250; }));
  ASSERT_TRUE(WaitFor([&] { return player.State() == CS_STATE_IDLE; }));
  player.StopPlayer();
  EXPECT_EQ(Video(sink).size(), 250u);  // both runs, whole
}

}  // namespace
