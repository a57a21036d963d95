// The session client against the simulated cameras (real clips, sound,
// SD recordings and faults): what the viewer needs from a camera, end to end.
#include "sim/camera/sim_camera.h"

#include <gtest/gtest.h>

#include <ctime>
#include <memory>
#include <mutex>
#include <vector>

#include "codecs/voice/g711.h"
#include "device/device_commands.h"
#include "device/p2p_client.h"
#include "device/result_codes.h"
#include "tests/devmedia/devmedia_world.h"
#include "tests/support/recording_sink.h"
#include "tests/support/small_camera_media.h"

namespace {

using namespace std::chrono_literals;

// Small clips encode in milliseconds; they are cached in the test's folder.
SimCameraConfig SimConfig(int lenses, sim::ClipCodec codec = sim::ClipCodec::H264) {
  // A fresh identity with small clips encoded into the test folder's "clips" subfolder.
  SimCameraConfig c = MediaCameraConfig(lenses);
  c.name = "Media Cam";
  c.media = SmallCameraMedia(lenses, codec, DevmediaWorld::Dir() + "/clips");
  return c;
}

struct Sim {
  std::unique_ptr<SimCamera> camera;
  RecordingSink sink;  // outlives the client, which may still use it when it goes
  CP2pClient client;

  // Starts the simulated camera on the shared server, then connects with flags 0x08, the byte a
  // "wifi" record gets in the DeviceNode tests.
  explicit Sim(const SimCameraConfig& config) {
    camera = std::make_unique<SimCamera>(config);
    std::string error;
    EXPECT_TRUE(camera->Start(DevmediaWorld::InitString(), &error)) << error;
    EXPECT_EQ(client.Connect(nullptr, config.p2p_id, config.password, 0x08), 0);
  }
  // Counts delivered frames whose type matches exactly, codec and lens together.
  size_t Count(uint32_t type) {
    size_t n = 0;
    for (auto& f : sink.Frames()) n += f.type == type;
    return n;
  }
  std::vector<intptr_t> EventValues(int code) {
    std::vector<intptr_t> out;
    for (auto& e : sink.Events()) {
      if (e.code == code) out.push_back(e.value);
    }
    return out;
  }
};

TEST(SimCameraMedia, OneLensLiveWithSound) {
  SimCameraConfig config = SimConfig(1, sim::ClipCodec::H265);
  // The camera sends four frames before its first key frame, and the client must drop them.
  config.faults.frames_before_key = 4;
  Sim s(config);
  ASSERT_EQ(s.client.StartSingleLens(&s.sink), 0);
  ASSERT_EQ(s.client.StartSoundStream(&s.sink), 0);
  const uint32_t video = MakeFrameType(CODEC_H265, 0);
  const uint32_t sound = MakeFrameType(CODEC_G711A, 0);
  ASSERT_TRUE(Eventually([&] { return s.Count(video) >= 10 && s.Count(sound) >= 5; }));
  auto frames = s.sink.Frames();
  auto first = std::find_if(frames.begin(), frames.end(), [&](auto& f) { return f.type == video; });
  EXPECT_NE(first->key, 0);  // the frames before the key frame were dropped
  for (auto& f : frames) EXPECT_TRUE(f.type == video || f.type == sound) << f.type;
  EXPECT_FALSE(s.EventValues(AV_EVENT_FIRST_FRAME).empty());
  EXPECT_TRUE(s.camera->state().live[0]);
  EXPECT_TRUE(s.camera->state().audio);

  // With one lens there is nothing to show picture-in-picture.
  EXPECT_EQ(s.client.StartPip(), DEV_ERR_INVALID_PARAMETER);
  EXPECT_EQ(s.client.GetStreamFlags(), STREAM_LIVE | STREAM_SOUND | STREAM_AUDIBLE);
  s.client.StopSoundStream();
  // GetMainLens waits for an answer, so the earlier stop has been handled when it returns.
  s.client.GetMainLens();  // answered: the stop was handled
  EXPECT_FALSE(s.camera->state().audio);
  // Stopping the sound alone keeps the sink, and stopping the live streams releases it exactly
  // once.
  EXPECT_EQ(s.sink.released, 0);
  s.client.StopLiveStreams();
  s.client.GetMainLens();
  EXPECT_FALSE(s.camera->state().live[0]);
  EXPECT_EQ(s.sink.released, 1);
}

TEST(SimCameraMedia, GivenSoundIsPlayedAndEachFrameReported) {
  SimCameraConfig config = SimConfig(1);
  std::vector<int16_t> pcm(3 * 320);
  // Three 320-sample frames, each a constant 1000, 2000 or 3000, so the first A-law byte of a
  // received frame shows which one it was.
  for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = static_cast<int16_t>(1000 * (i / 320 + 1));
  config.media.sound_pcm = std::make_shared<const std::vector<int16_t>>(pcm);
  std::mutex lock;
  std::vector<uint64_t> sent;  // guarded by lock
  config.media.sound_frame_sent = [&](uint64_t frame) {
    std::lock_guard<std::mutex> l(lock);
    sent.push_back(frame);
  };
  Sim s(config);
  ASSERT_EQ(s.client.StartSoundStream(&s.sink), 0);
  const uint32_t sound = MakeFrameType(CODEC_G711A, 0);
  ASSERT_TRUE(Eventually([&] { return s.Count(sound) >= 5; }));
  s.client.StopSoundStream();
  s.client.GetMainLens();  // answered: the stop was handled
  std::vector<uint8_t> payloads;
  for (auto& f : s.sink.Frames()) {
    if (f.type != sound) continue;
    ASSERT_EQ(f.data.size(), 320u);
    payloads.push_back(f.data[0]);
  }
  // The three given frames, looped, in order.
  ASSERT_FALSE(payloads.empty());
  // The first received frame may be any of the three, so phase finds where the loop starts. With
  // phase 1 the payloads must run 2000, 3000, 1000, 2000 and so on.
  size_t phase = 0;
  while (phase < 3 && payloads[0] != AlawCompress(static_cast<int16_t>(1000 * (phase + 1))))
    ++phase;
  ASSERT_LT(phase, 3u);
  for (size_t i = 0; i < payloads.size(); ++i) {
    EXPECT_EQ(payloads[i], AlawCompress(static_cast<int16_t>(1000 * ((i + phase) % 3 + 1)))) << i;
  }
  std::lock_guard<std::mutex> l(lock);
  ASSERT_GE(sent.size(), payloads.size());
  // The camera numbers its sent frames from 0 without gaps, and it sent at least as many as the
  // sink received.
  for (size_t i = 0; i < sent.size(); ++i) EXPECT_EQ(sent[i], i);
}

TEST(SimCameraMedia, TwoLensesPipAndSwap) {
  Sim s(SimConfig(2));
  ASSERT_EQ(s.client.StartMainLens(s.client.GetMainLens(0), &s.sink), 0);
  ASSERT_EQ(s.client.StartPip(), 0);
  const uint32_t lens0 = MakeFrameType(CODEC_H264, 0), lens1 = MakeFrameType(CODEC_H264, 1);
  ASSERT_TRUE(Eventually([&] { return s.Count(lens0) >= 5 && s.Count(lens1) >= 5; }));
  s.client.GetMainLens();
  // While picture-in-picture runs, the second lens streams at the reduced profile.
  EXPECT_EQ(s.camera->state().profile[1], PROFILE_REDUCED);
  // Swapping makes lens 1 the main lens and exchanges the two profiles.
  ASSERT_TRUE(s.client.SwapLens());
  SimCameraState st = s.camera->state();
  EXPECT_EQ(st.main_lens, 1);
  EXPECT_EQ(st.profile[1], PROFILE_FULL);
  EXPECT_EQ(st.profile[0], PROFILE_REDUCED);
  s.client.CloseSession();
  // Closing the session releases the sink once, and the camera later counts no sessions.
  EXPECT_EQ(s.sink.released, 1);
  EXPECT_TRUE(Eventually([&] { return s.camera->state().sessions == 0; }));
}

TEST(SimCameraMedia, SdListPlaybackAndRates) {
  SimCameraConfig config = SimConfig(2);
  config.sd_records_per_day = 24;
  Sim s(config);
  // Midnight of today, derived from the current time in the test's UTC+8 zone.
  DeviceTime today = DeviceTimeFromSeconds(static_cast<int64_t>(time(nullptr)));
  today.hour = today.minute = today.second = 0;
  const int64_t midnight = SecondsFromDeviceTime(today);
  std::vector<CloudRecord> list;
  ASSERT_GE(s.client.GetSdRecordList(midnight, 86400, &list), 0);
  ASSERT_GE(list.size(), 24u);  // the window's end is included: the next midnight's may come too
  for (size_t i = 1; i < list.size(); ++i) EXPECT_LT(list[i - 1].start, list[i].start);
  EXPECT_GE(list.front().start, midnight);
  EXPECT_LE(list.back().start, midnight + 86400);
  EXPECT_EQ(list[0].duration, 60);

  ASSERT_EQ(s.client.StartSdPlayback(&s.sink), 0);
  // A point 10 seconds into the fourth recording. The segment starts there and positions follow at
  // t + 1 and t + 2.
  const int64_t t = list[3].start + 10;
  ASSERT_GE(s.client.PlaySdAt(t), 0);
  ASSERT_TRUE(
      Eventually([&] { return s.EventValues(AV_EVENT_PLAY_POSITION).size() >= 2; }, 6000ms));
  auto segments = s.EventValues(AV_EVENT_SEGMENT_START);
  ASSERT_FALSE(segments.empty());
  EXPECT_EQ(segments[0], t);
  auto positions = s.EventValues(AV_EVENT_PLAY_POSITION);
  EXPECT_EQ(positions[0], t + 1);
  EXPECT_EQ(positions[1], t + 2);
  EXPECT_GT(s.Count(MakeFrameType(CODEC_H264, 1)), 0u);  // the second lens of the recording

  // Rate 2 mutes the sound and rate 0 restores it, and the camera's state follows after the
  // barrier.
  EXPECT_EQ(s.client.SetSdRate(2), -1);
  EXPECT_TRUE(s.sink.IsSoundOff());
  s.client.GetMainLens();
  EXPECT_EQ(s.camera->state().sd_rate, 2);
  EXPECT_EQ(s.client.SetSdRate(0), -1);
  EXPECT_FALSE(s.sink.IsSoundOff());
  s.client.StopSdPlayback();
  s.client.GetMainLens();
  EXPECT_FALSE(s.camera->state().sd_playing);
  EXPECT_EQ(s.sink.released, 1);
}

TEST(SimCameraMedia, TalkbackArrives) {
  Sim s(SimConfig(1));
  ASSERT_GE(s.client.StartTalk(), 0);
  // Ten 160-byte A-law frames, one byte per sample, make the 1600 samples the camera counts.
  std::vector<uint8_t> alaw(160, 0xD5);
  for (int i = 0; i < 10; ++i)
    EXPECT_EQ(s.client.SendTalkAudio(CODEC_G711A, alaw.data(), 160), 160);
  ASSERT_TRUE(Eventually([&] { return s.camera->talkback().Summary().frames == 10; }));
  EXPECT_EQ(s.camera->talkback().Summary().samples, 1600u);
  ASSERT_GE(s.client.StopTalk(), 0);
  s.client.GetMainLens();
  EXPECT_FALSE(s.camera->state().talk);
}

TEST(SimCameraMedia, ADroppedSessionReachesTheSink) {
  SimCameraConfig config = SimConfig(1);
  // The camera drops the session after 20 frames, and the sink gets DEV_ERR_SESSION_CLOSED with
  // the client's address as its value.
  config.faults.drop_session_after_frames = 20;
  Sim s(config);
  ASSERT_EQ(s.client.StartSingleLens(&s.sink), 0);
  ASSERT_TRUE(Eventually([&] { return !s.EventValues(DEV_ERR_SESSION_CLOSED).empty(); }));
  EXPECT_EQ(s.EventValues(DEV_ERR_SESSION_CLOSED)[0], reinterpret_cast<intptr_t>(&s.client));
  EXPECT_FALSE(s.client.IsAlive());
  s.client.CloseSession();
  EXPECT_EQ(s.sink.released, 1);
}

TEST(SimCameraMedia, AnOversizeKeyFrameIsDelivered) {
  SimCameraConfig config = SimConfig(1);
  // The first frame sent is a key frame of 300001 bytes, and it must reach the sink whole.
  config.faults.oversize_key_bytes = 300001;
  Sim s(config);
  ASSERT_EQ(s.client.StartSingleLens(&s.sink), 0);
  ASSERT_TRUE(Eventually([&] { return s.Count(MakeFrameType(CODEC_H264, 0)) >= 3; }));
  auto frames = s.sink.Frames();
  EXPECT_GE(frames[0].data.size(), 300001u);
  EXPECT_NE(frames[0].key, 0);
}

}  // namespace
