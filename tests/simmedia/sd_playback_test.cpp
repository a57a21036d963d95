// SD-card playback of the simulated cameras: the recordings the list
// answer names, played from a requested time on channels 3 and 4 with the
// control markers, both lenses in one stream, the three rates, jumps, stop.
#include <gtest/gtest.h>

#include <ctime>

#include "device/device_commands.h"
#include "sim/camera/camera_answers.h"
#include "tests/simmedia/sim_media_fixture.h"

namespace simmedia {
namespace {

int64_t TodayMidnight() {
  DeviceTime d = DeviceTimeFromSeconds(static_cast<int64_t>(time(nullptr)));
  d.hour = d.minute = d.second = 0;
  return SecondsFromDeviceTime(d);
}

bool IsControl(const Frame& f) { return AudioCodecId(f.header) == WIRE_CODEC_CONTROL; }

// Reads channel 3 until a control frame arrives (at most `limit` frames).
bool SkipToControl(int sid, Frame* control, size_t limit = 400) {
  for (size_t i = 0; i < limit; ++i) {
    if (ReadFrame(sid, CH_PLAYBACK_VIDEO, control) != 0) return false;
    if (IsControl(*control)) return true;
  }
  return false;
}

TEST(SdRecordings, PlaybackFindsTheRecordingsOfTheList) {
  SdCardPlan plan;
  plan.per_day = 24;
  plan.record_sec = 600;
  plan.tags = {1, 4};
  const int64_t midnight = TodayMidnight();
  auto list = BuildSdRecords(plan, DeviceTimeFromSeconds(midnight),
                             DeviceTimeFromSeconds(midnight + 86399));
  ASSERT_EQ(list.size(), 24u);
  EXPECT_EQ(list[0].event_type, 1);
  EXPECT_EQ(list[1].event_type, 4);
  EXPECT_EQ(list[2].event_type, 1);
  EXPECT_EQ(list[5].duration_sec, 600u);

  const struct {
    int64_t t;
    int64_t start;
  } kCases[] = {
      {midnight + 3600, midnight + 3600},               // at a start
      {midnight + 3600 + 599, midnight + 3600},         // its last second
      {midnight + 3600 + 600, midnight + 7200},         // just after: the next one
      {midnight + 23 * 3600 + 1000, midnight + 86400},  // after the day's last: tomorrow's first
      {midnight - 1, midnight},                         // yesterday's last second
  };
  for (const auto& k : kCases) {
    int64_t start = 0;
    uint32_t duration = 0;
    ASSERT_TRUE(FindSdRecording(plan, k.t, &start, &duration)) << k.t - midnight;
    EXPECT_EQ(start, k.start) << k.t - midnight;
    EXPECT_EQ(duration, 600u);
  }
  plan.per_day = 0;
  int64_t start;
  uint32_t duration;
  EXPECT_FALSE(FindSdRecording(plan, midnight, &start, &duration));
}

// Recordings of 2 s every 3 s: a segment change every second of playback.
SimCameraConfig SdCamera(int lenses) {
  SimCameraConfig c = SmallCamera(lenses, lenses == 2 ? sim::ClipCodec::H265 : sim::ClipCodec::H264,
                                  sim::SoundCodec::ImaAdpcm);
  c.sd_records_per_day = 28800;
  c.sd_record_sec = 2;
  return c;
}

TEST(SdPlayback, PlaysFromTheRequestedSecondWithMarkersAtEveryRecording) {
  Connected c = StartAndConnect(SdCamera(1));
  ASSERT_TRUE(c.session);
  const int64_t rec = TodayMidnight() + 3 * 1000;  // a recording of the list
  std::vector<SdRecord> list;
  ASSERT_EQ(GetSdRecordListCmd(c.session.get(), DeviceTimeFromSeconds(rec - 1),
                               DeviceTimeFromSeconds(rec + 1), &list),
            0);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(SecondsFromDeviceTime(list[0].start), rec);
  EXPECT_EQ(list[0].duration_sec, 2u);

  ASSERT_GE(SdPlayAtCmd(c.session.get(), DeviceTimeFromSeconds(rec + 1)), 0);
  Frame marker;
  ASSERT_EQ(ReadFrame(c.sid(), CH_PLAYBACK_VIDEO, &marker), 0);
  ASSERT_TRUE(IsControl(marker));
  EXPECT_EQ(ControlKind(marker.header), 0);
  EXPECT_EQ(marker.header.timestamp, static_cast<uint32_t>(rec + 1));
  EXPECT_EQ(marker.header.length, 0u);
  EXPECT_TRUE(c.camera->state().sd_playing);

  // The second second of the recording: 25 frames from a key frame at 1000 ms.
  std::vector<Frame> video = ReadFrames(c.sid(), CH_PLAYBACK_VIDEO, 25);
  ASSERT_EQ(video.size(), 25u);
  EXPECT_NE(video[0].header.flags, 0);
  for (size_t i = 0; i < video.size(); ++i) {
    EXPECT_EQ(video[i].header.codec, WIRE_CODEC_H264);
    EXPECT_EQ(video[i].header.lens, 0);
    EXPECT_EQ(video[i].header.timestamp, 1000 + 40 * i);
  }
  EXPECT_EQ(DecodeVideo(video, false).size(), 25u);

  // The recording ends; the next one (a second later on the card) follows at once.
  ASSERT_EQ(ReadFrame(c.sid(), CH_PLAYBACK_VIDEO, &marker), 0);
  ASSERT_TRUE(IsControl(marker));
  EXPECT_EQ(ControlKind(marker.header), 2);
  EXPECT_EQ(marker.header.timestamp, static_cast<uint32_t>(rec + 3));
  Frame first;
  ASSERT_EQ(ReadFrame(c.sid(), CH_PLAYBACK_VIDEO, &first), 0);
  EXPECT_NE(first.header.flags, 0);
  EXPECT_EQ(first.header.timestamp, 0u);

  // Sound on channel 4, in the camera's codec, from the same second.
  std::vector<Frame> sound = ReadFrames(c.sid(), CH_PLAYBACK_AUDIO, 3);
  ASSERT_EQ(sound.size(), 3u);
  EXPECT_EQ(AudioCodecId(sound[0].header), WIRE_CODEC_ADPCM);
  EXPECT_EQ(sound[0].header.timestamp, 1000u);
  EXPECT_EQ(sound[1].header.timestamp, 1040u);

  ASSERT_GE(SdStopCmd(c.session.get()), 0);
  EXPECT_TRUE(Eventually([&] { return !c.camera->state().sd_playing; }));
  Frame f;
  while (ReadFrame(c.sid(), CH_PLAYBACK_VIDEO, &f, 300) == 0) {
  }
  EXPECT_EQ(ReadFrame(c.sid(), CH_PLAYBACK_VIDEO, &f, 300), P2P_ERROR_TIME_OUT);
}

TEST(SdPlayback, DualLensRecordingsInterleaveTheLensesAndAJumpIsMarked) {
  Connected c = StartAndConnect(SdCamera(2));
  ASSERT_TRUE(c.session);
  const int64_t rec = TodayMidnight() + 3 * 2000;
  ASSERT_GE(SdPlayAtCmd(c.session.get(), DeviceTimeFromSeconds(rec)), 0);
  Frame marker;
  ASSERT_EQ(ReadFrame(c.sid(), CH_PLAYBACK_VIDEO, &marker), 0);
  ASSERT_TRUE(IsControl(marker));
  EXPECT_EQ(marker.header.timestamp, static_cast<uint32_t>(rec));

  std::vector<Frame> video = ReadFrames(c.sid(), CH_PLAYBACK_VIDEO, 20);
  ASSERT_EQ(video.size(), 20u);
  std::vector<Frame> lens[2];
  for (size_t i = 0; i < video.size(); ++i) {
    EXPECT_EQ(video[i].header.codec, WIRE_CODEC_H265);
    EXPECT_EQ(video[i].header.lens, i % 2);  // lens 0, lens 1, at the same time
    EXPECT_EQ(video[i].header.timestamp, 40 * (i / 2));
    lens[video[i].header.lens & 1].push_back(video[i]);
  }
  for (const auto& frames : lens) {
    EXPECT_NE(frames[0].header.flags, 0);
    EXPECT_EQ(DecodeVideo(frames, true).size(), frames.size());
  }

  // A jump: a kind 0 marker with the new time, then both lenses from a key frame.
  const int64_t later = TodayMidnight() + 3 * 5000 + 1;
  ASSERT_GE(SdPlayAtCmd(c.session.get(), DeviceTimeFromSeconds(later)), 0);
  for (;;) {
    ASSERT_TRUE(SkipToControl(c.sid(), &marker));
    if (marker.header.timestamp == static_cast<uint32_t>(later)) break;
  }
  EXPECT_EQ(ControlKind(marker.header), 0);
  std::vector<Frame> after = ReadFrames(c.sid(), CH_PLAYBACK_VIDEO, 2);
  ASSERT_EQ(after.size(), 2u);
  for (int l = 0; l < 2; ++l) {
    EXPECT_EQ(after[l].header.lens, l);
    EXPECT_NE(after[l].header.flags, 0);
    EXPECT_EQ(after[l].header.timestamp, 1000u);
  }
}

// The recording time (ms) that arrives on channel 3 in `window` of wall time.
int64_t MediaMsIn(int sid, std::chrono::milliseconds window) {
  const auto end = Clock::now() + window;
  int64_t frames = 0;
  Frame f;
  while (Clock::now() < end && ReadFrame(sid, CH_PLAYBACK_VIDEO, &f, 500) == 0) {
    if (!IsControl(f) && f.header.lens == 0) ++frames;
  }
  return frames * 40;  // 25 frames a second
}

TEST(SdPlayback, RatesPaceTheStreamAtOneTwoAndFourTimes) {
  SimCameraConfig config = SdCamera(1);
  config.sd_records_per_day = 43200;  // 2-second recordings back to back
  Connected c = StartAndConnect(config);
  ASSERT_TRUE(c.session);
  ASSERT_GE(SdPlayAtCmd(c.session.get(), DeviceTimeFromSeconds(TodayMidnight() + 600)), 0);
  const auto window = std::chrono::milliseconds(800);
  const struct {
    int rate;
    int speed;
  } kRates[] = {{0, 1}, {2, 4}, {1, 2}, {0, 1}};
  for (const auto& k : kRates) {
    if (k.rate != c.camera->state().sd_rate || k.speed != 1) {
      ASSERT_GE(SdSetRateCmd(c.session.get(), k.rate), 0);
      ASSERT_TRUE(Eventually([&] { return c.camera->state().sd_rate == k.rate; }));
      MediaMsIn(c.sid(), std::chrono::milliseconds(200));  // what was sent before the change
    }
    const int64_t ms = MediaMsIn(c.sid(), window);
    const int64_t expected = window.count() * k.speed;
    EXPECT_GT(ms, expected * 6 / 10) << "rate " << k.rate;
    EXPECT_LT(ms, expected * 14 / 10 + 200) << "rate " << k.rate;
  }
}

}  // namespace
}  // namespace simmedia
