// CP2pClient's live operations against a streaming test camera: lenses,
// picture-in-picture, lens swap, sound, the primary sink's lifetime, stream
// flags, talkback into the sink, and stream errors as sink events.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "base/byte_order.h"
#include "device/command_protocol.h"
#include "device/device_commands.h"
#include "device/p2p_client.h"
#include "device/result_codes.h"
#include "tests/devmedia/devmedia_world.h"
#include "tests/support/recording_sink.h"

namespace {

using namespace std::chrono_literals;

// Exercises CP2pClient's live operations against a test camera that streams by itself, checking
// what lands in a RecordingSink and which commands the camera receives. Live connects a client to
// a camera with a given lens count. Its helpers filter the sink's frames by stream index or type,
// its events by code and value, and the camera's commands by code. Each test starts streams
// through the client and waits with Eventually for frames or events, then checks the stream flags,
// the sink's released count and stopped list, and the command bodies. Barrier relies on an
// answered command so that earlier fire-and-forget commands are handled before anything is
// counted.
struct Live {
  std::unique_ptr<TestCamera> camera;
  RecordingSink sink;  // outlives the client, which may still use it when it goes
  // Members are destroyed in reverse order, so declaring the client after the sink destroys it
  // first, as the comment above requires.
  CP2pClient client;

  // The camera sends leading_delta_frames non-key frames before its first key frame, which lets a
  // test check that they are dropped.
  explicit Live(int lenses, int leading_delta_frames = 0) {
    TestCameraOptions options;
    options.config = MediaCameraConfig(lenses);
    options.leading_delta_frames = leading_delta_frames;
    camera = StartTestCamera(options);
    EXPECT_EQ(client.Connect(nullptr, options.config.p2p_id, options.config.password, 0x08), 0);
  }

  // Frames of the stream with `index` (the camera's payload byte 1).
  std::vector<RecordingSink::Frame> VideoOf(int index) {
    std::vector<RecordingSink::Frame> out;
    for (auto& f : sink.Frames()) {
      // Byte 1 of the camera's payload is the stream index; the size check keeps the read in
      // bounds.
      if (FrameCodec(f.type) == CODEC_H264 && f.data.size() > 1 && f.data[1] == index)
        out.push_back(f);
    }
    return out;
  }
  size_t CountOf(uint32_t type) {
    auto frames = sink.Frames();
    return std::count_if(frames.begin(), frames.end(), [&](auto& f) { return f.type == type; });
  }
  bool HasEvent(int code, intptr_t value) {
    for (auto& e : sink.Events()) {
      if (e.code == code && e.value == value) return true;
    }
    return false;
  }
  // Bodies of the camera's commands with `code`, in order.
  std::vector<std::vector<uint8_t>> Bodies(uint32_t code) {
    std::vector<std::vector<uint8_t>> out;
    for (auto& c : camera->Commands()) {
      if (c.code == code) out.push_back(c.body);
    }
    return out;
  }
  // Fire-and-forget commands are handled once an answered one is.
  void Barrier() { client.GetMainLens(); }
};

// Bytes 2 to 5 of the camera's payload hold its frame counter, in little-endian order.
uint32_t Seq(const RecordingSink::Frame& f) { return ReadLe32(f.data.data() + 2); }

TEST(Client, OneLensStreamsKeyFrameFirstAndRefusesPip) {
  Live l(1, /*leading_delta_frames=*/3);
  ASSERT_EQ(l.client.StartSingleLens(&l.sink), 0);
  ASSERT_TRUE(Eventually([&] { return l.VideoOf(0).size() >= 5; }));
  auto frames = l.VideoOf(0);
  EXPECT_EQ(frames[0].key, 1);
  // The counter counts from 0, so the three leading delta frames are 0 to 2 and the first
  // delivered frame is 3.
  EXPECT_EQ(Seq(frames[0]), 3u);  // the three before the first key frame were dropped
  for (auto& f : frames) EXPECT_EQ(f.type, MakeFrameType(CODEC_H264, 0));
  EXPECT_TRUE(l.HasEvent(AV_EVENT_FIRST_FRAME, reinterpret_cast<intptr_t>(&l.client)));
  EXPECT_EQ(l.client.GetStreamFlags(), STREAM_LIVE);

  // A one-lens camera refuses picture-in-picture and leaves the flags unchanged.
  EXPECT_EQ(l.client.StartPip(), DEV_ERR_INVALID_PARAMETER);
  EXPECT_EQ(l.client.GetStreamFlags(), STREAM_LIVE);
  size_t before = l.VideoOf(0).size();
  ASSERT_TRUE(Eventually([&] { return l.VideoOf(0).size() > before + 3; }));
  // The sink stays held while a stream runs.
  EXPECT_EQ(l.sink.released, 0);
  l.Barrier();
  // Exactly one start command is sent, and no profile command.
  EXPECT_EQ(l.camera->CountCommands(CMD_START_LIVE), 1);
  EXPECT_EQ(l.camera->CountCommands(CMD_SET_PROFILE), 0);

  // Lens 1 does not exist on this camera.
  EXPECT_EQ(l.client.StartLiveStream(1, 1, nullptr), DEV_ERR_INVALID_PARAMETER);
  EXPECT_EQ(l.client.StartSingleLens(nullptr), 0);  // already streaming
  l.client.StopLiveStreams();
  // Stopping the streams releases the sink once and reports the stopped frame type.
  EXPECT_EQ(l.sink.released, 1);
  EXPECT_EQ(l.sink.stopped, std::vector<uint32_t>{MakeFrameType(CODEC_H264, 0)});
  EXPECT_EQ(l.client.GetStreamFlags(), 0u);
  // Stopping an already stopped stream still returns 0, while index 2 is out of range.
  EXPECT_EQ(l.client.StopLiveStream(0), 0);
  EXPECT_EQ(l.client.StopLiveStream(2), DEV_ERR_INVALID_PARAMETER);
}

TEST(Client, TwoLensesPipAndSwap) {
  Live l(2);
  ASSERT_EQ(l.client.StartMainLens(0, &l.sink), 0);
  ASSERT_EQ(l.client.StartPip(), 0);
  ASSERT_TRUE(Eventually([&] { return l.VideoOf(0).size() >= 3 && l.VideoOf(1).size() >= 3; }));
  // The lens field of the frame type matches the stream before any swap.
  for (auto& f : l.VideoOf(0)) EXPECT_EQ(FrameLens(f.type), 0u);
  for (auto& f : l.VideoOf(1)) EXPECT_EQ(FrameLens(f.type), 1u);
  EXPECT_EQ(l.VideoOf(1)[0].key, 1);
  EXPECT_EQ(l.client.GetStreamFlags(), STREAM_LIVE | STREAM_PIP);
  l.Barrier();
  // Starting picture-in-picture sends one profile command, setting lens 1 to the reduced profile.
  ASSERT_EQ(l.Bodies(CMD_SET_PROFILE).size(), 1u);
  EXPECT_EQ(ReadLe32(l.Bodies(CMD_SET_PROFILE)[0].data()), 1u);
  EXPECT_EQ(l.Bodies(CMD_SET_PROFILE)[0][4], PROFILE_REDUCED);

  // A swap adds two profile commands, full for the new main lens and reduced for the other, and
  // one main-lens command whose second word is the new main lens.
  ASSERT_TRUE(l.client.SwapLens());
  EXPECT_EQ(l.client.main_lens(), 1);
  auto profiles = l.Bodies(CMD_SET_PROFILE);
  ASSERT_EQ(profiles.size(), 3u);
  EXPECT_EQ(ReadLe32(profiles[1].data()), 1u);  // the new main lens: full picture
  EXPECT_EQ(profiles[1][4], PROFILE_FULL);
  EXPECT_EQ(ReadLe32(profiles[2].data()), 0u);  // the other: reduced
  EXPECT_EQ(profiles[2][4], PROFILE_REDUCED);
  auto lens = l.Bodies(CMD_SET_MAIN_LENS);
  ASSERT_EQ(lens.size(), 1u);
  EXPECT_EQ(ReadLe32(lens[0].data() + 4), 1u);

  // Frames after the swap: stream 1 in the main window, stream 0 in the small one.
  std::this_thread::sleep_for(100ms);
  // These counts are taken after a short settle, so only frames sent after the swap are checked.
  size_t seen0 = l.VideoOf(0).size(), seen1 = l.VideoOf(1).size();
  ASSERT_TRUE(Eventually(
      [&] { return l.VideoOf(0).size() > seen0 + 3 && l.VideoOf(1).size() > seen1 + 3; }));
  auto after0 = l.VideoOf(0), after1 = l.VideoOf(1);
  for (size_t i = seen0; i < after0.size(); ++i) EXPECT_EQ(FrameLens(after0[i].type), 1u);
  for (size_t i = seen1; i < after1.size(); ++i) EXPECT_EQ(FrameLens(after1[i].type), 0u);

  // Stopping the picture-in-picture stops the lens that is not the main one.
  EXPECT_EQ(l.client.StopPip(), 0);
  EXPECT_EQ(l.client.GetStreamFlags(), STREAM_LIVE);
  // The stopped type carries lens 1, the small window's number after the swap.
  EXPECT_EQ(l.sink.stopped, std::vector<uint32_t>{MakeFrameType(CODEC_H264, 1)});
  EXPECT_FALSE(l.client.SwapLens());  // one lens left
  l.client.StopLiveStreams();
  EXPECT_EQ(l.sink.released, 1);
}

TEST(Client, TheSinkStaysWhileAStreamRemains) {
  Live l(2);
  ASSERT_EQ(l.client.StartMainLens(0, &l.sink), 0);
  ASSERT_EQ(l.client.StartPip(), 0);
  ASSERT_EQ(l.client.StartSoundStream(&l.sink), 0);  // into the primary sink
  ASSERT_TRUE(Eventually([&] { return l.CountOf(MakeFrameType(CODEC_G711A, 0)) >= 3; }));
  // Starting sound adds both STREAM_SOUND and STREAM_AUDIBLE.
  EXPECT_EQ(l.client.GetStreamFlags(), STREAM_LIVE | STREAM_PIP | STREAM_SOUND | STREAM_AUDIBLE);

  // A different sink handed in while one is held is not kept.
  RecordingSink extra;
  EXPECT_EQ(l.client.StartSoundStream(&extra), 0);
  // The extra sink is released at once, and sound keeps going into the primary sink.
  EXPECT_EQ(extra.released, 1);

  EXPECT_EQ(l.client.StopLiveStream(1), 0);
  // The sink is kept while lens 0 or sound still runs, and is released only when the last stream
  // stops.
  EXPECT_EQ(l.sink.released, 0);
  l.client.StopSoundStream();
  EXPECT_EQ(l.sink.released, 0);
  ASSERT_TRUE(l.camera->WaitForCommand(CMD_STOP_AUDIO));
  EXPECT_EQ(l.client.GetStreamFlags(), STREAM_LIVE);
  EXPECT_EQ(l.client.StopLiveStream(0), 0);
  EXPECT_EQ(l.sink.released, 1);
  // Frame types are reported as stopped in the order their streams stopped.
  EXPECT_EQ(l.sink.stopped,
            (std::vector<uint32_t>{MakeFrameType(CODEC_H264, 1), MakeFrameType(CODEC_G711A, 0),
                                   MakeFrameType(CODEC_H264, 0)}));
  EXPECT_EQ(l.client.GetStreamFlags(), 0u);
  l.client.StopSoundStream();  // nothing left: nothing happens
  EXPECT_EQ(l.sink.released, 1);

  // The sound stream alone holds a sink too.
  RecordingSink second;
  ASSERT_EQ(l.client.StartSoundStream(&second), 0);
  // A sound stream alone sets only the sound flags, and stopping it releases its sink.
  EXPECT_EQ(l.client.GetStreamFlags(), STREAM_SOUND | STREAM_AUDIBLE);
  l.client.StopSoundStream();
  EXPECT_EQ(second.released, 1);
}

TEST(Client, SoundMuteRecordingAndSnapshots) {
  Live l(1);
  ASSERT_EQ(l.client.StartSingleLens(&l.sink), 0);
  ASSERT_EQ(l.client.StartSoundStream(&l.sink), 0);
  EXPECT_FALSE(l.client.IsSoundMuted());
  l.client.SetSoundOff();
  // Muting clears STREAM_AUDIBLE but keeps STREAM_SOUND.
  EXPECT_TRUE(l.client.IsSoundMuted());
  EXPECT_EQ(l.client.GetStreamFlags(), STREAM_LIVE | STREAM_SOUND);
  l.client.SetSoundOn();
  EXPECT_EQ(l.client.GetStreamFlags(), STREAM_LIVE | STREAM_SOUND | STREAM_AUDIBLE);

  EXPECT_TRUE(l.client.RecordStart("/tmp/a.mp4"));
  // RecordStart passes the path to the sink and sets STREAM_RECORDING.
  EXPECT_EQ(l.sink.record_path, "/tmp/a.mp4");
  EXPECT_TRUE(l.client.GetStreamFlags() & STREAM_RECORDING);
  // The dispatcher notes when recording was first seen.
  ASSERT_TRUE(Eventually([&] { return l.client.recording_start().seconds.load() != 0; }));
  l.client.RecordStop();
  EXPECT_FALSE(l.client.GetStreamFlags() & STREAM_RECORDING);

  EXPECT_TRUE(l.client.RequestSnapshot("/tmp/a.jpg"));
  EXPECT_EQ(l.sink.snapshot_path, "/tmp/a.jpg");
  // Closing the session releases the sink once; snapshots and recordings are refused afterwards.
  l.client.CloseSession();
  EXPECT_FALSE(l.client.RequestSnapshot("/tmp/b.jpg"));
  EXPECT_FALSE(l.client.RecordStart("/tmp/b.mp4"));
  EXPECT_EQ(l.sink.released, 1);
}

TEST(Client, TalkbackGoesToTheSinkAndTheCamera) {
  Live l(1);
  ASSERT_EQ(l.client.StartSingleLens(&l.sink), 0);
  ASSERT_GE(l.client.StartTalk(), 0);
  std::vector<uint8_t> audio(160, 0xD5);
  // Only A-law talk audio is accepted here; μ-law returns -1.
  EXPECT_EQ(l.client.SendTalkAudio(CODEC_G711U, audio.data(), 160), -1);
  EXPECT_EQ(l.client.SendTalkAudio(CODEC_G711A, audio.data(), 160), 160);
  EXPECT_EQ(l.client.SendTalkAudio(CODEC_G711A, audio.data(), 160), 160);
  std::vector<RecordingSink::Frame> talk;
  for (auto& f : l.sink.Frames()) {
    // Each sent talk frame is also given to the sink as kTalkbackFrameType.
    if (f.type == kTalkbackFrameType) talk.push_back(f);
  }
  ASSERT_EQ(talk.size(), 2u);
  EXPECT_NE(talk[0].timestamp, 0u);
  EXPECT_EQ(talk[1].timestamp, talk[0].timestamp + 20);  // 160 samples = 20 ms
  // Talk frames are not marked as key frames.
  EXPECT_EQ(talk[0].key, 0);
  // Each talk frame reaches the camera with a 16-byte header.
  ASSERT_TRUE(Eventually([&] { return l.camera->TalkBytes() == 2 * (16 + 160); }));
  ASSERT_GE(l.client.StopTalk(), 0);
  ASSERT_TRUE(l.camera->WaitForCommand(CMD_STOP_TALK));

  // After the session is gone the capture thread's frames are refused.
  l.client.CloseSession();
  EXPECT_EQ(l.client.SendTalkAudio(CODEC_G711A, audio.data(), 160), DEV_ERR_NO_SESSION);
}

TEST(Client, ADroppedSessionReachesTheSinkAsConnectionBroken) {
  Live l(1);
  ASSERT_EQ(l.client.StartSingleLens(&l.sink), 0);
  ASSERT_TRUE(Eventually([&] { return !l.VideoOf(0).empty(); }));
  l.camera->DropSession();
  ASSERT_TRUE(Eventually(
      [&] { return l.HasEvent(DEV_ERR_SESSION_CLOSED, reinterpret_cast<intptr_t>(&l.client)); }));
  EXPECT_NE(l.client.GetStreamFlags(), 0u);  // the tile decides; the streams still count
  l.client.CloseSession();
  // Closing the session ends the connection and releases the sink, even after the drop.
  EXPECT_FALSE(l.client.IsConnected());
  EXPECT_EQ(l.sink.released, 1);
}

TEST(Client, ALostKeepAliveReachesTheSinkAsSessionTimeout) {
  Live l(1);
  ASSERT_EQ(l.client.StartSingleLens(&l.sink), 0);
  ASSERT_TRUE(Eventually([&] { return !l.VideoOf(0).empty(); }));
  // The streams are stopped and the camera goes silent, so only the lost keep-alive can raise the
  // event.
  l.camera->StopStreams();
  l.camera->SetSilent(true);
  ASSERT_TRUE(Eventually(
      [&] { return l.HasEvent(DEV_ERR_SESSION_TIMEOUT, reinterpret_cast<intptr_t>(&l.client)); },
      6000ms));
  EXPECT_FALSE(l.client.IsAlive());
}

TEST(Client, CloseSessionStopsEverythingAndAllowsAFreshConnect) {
  TestCameraOptions options;
  options.config = MediaCameraConfig(2);
  auto camera = StartTestCamera(options);
  CP2pClient client;
  // A wrong password fails with DEV_ERR_AUTH_FAILED and leaves the client disconnected.
  EXPECT_EQ(client.Connect(nullptr, options.config.p2p_id, "wrong", 0x08), DEV_ERR_AUTH_FAILED);
  EXPECT_FALSE(client.IsConnected());
  ASSERT_EQ(client.Connect("", options.config.p2p_id, options.config.password, 0x08), 0);
  EXPECT_EQ(client.Connect(nullptr, "ignored", "ignored", 0x08), 0);  // already connected
  DeviceCaps caps;
  ASSERT_EQ(client.GetDeviceCaps(&caps), 0);
  EXPECT_EQ(caps.lens_count, 2);
  // The capabilities are fetched once during connect and reused by GetDeviceCaps, since the count
  // stays at 1.
  EXPECT_EQ(camera->CountCommands(CMD_GET_CAPABILITIES), 1);

  RecordingSink sink;
  // The main lens is lens 1, with picture-in-picture on lens 0 and sound into the held sink.
  ASSERT_EQ(client.StartMainLens(1, &sink), 0);
  ASSERT_EQ(client.StartPip(), 0);
  ASSERT_EQ(client.StartSoundStream(nullptr), 0);
  ASSERT_EQ(client.SetSdRate(1), -1);
  // The rate reads back as 1 here; after the close it reads 0.
  EXPECT_EQ(client.GetSdRate(), 1);
  ASSERT_TRUE(client.RecordStart("/tmp/c.mp4"));
  client.CloseSession();
  // Closing stops the sink's recording, releases it, clears all flags, and makes PTZ fail with -1.
  EXPECT_FALSE(sink.recording);
  EXPECT_EQ(sink.released, 1);
  EXPECT_FALSE(client.IsConnected());
  EXPECT_EQ(client.GetSdRate(), 0);
  EXPECT_EQ(client.GetStreamFlags(), 0u);
  EXPECT_EQ(client.PtzMove(PTZ_UP), -1);
  client.CloseSession();  // twice is harmless

  ASSERT_EQ(client.Connect(nullptr, options.config.p2p_id, options.config.password, 0x08), 0);
  EXPECT_EQ(camera->CountCommands(CMD_GET_CAPABILITIES), 2);  // fetched anew
  float zoom[3] = {1.0f, 2.0f, 3.0f};
  EXPECT_GE(client.SetZoom(zoom), 0);
  EXPECT_GE(client.PtzMove(PTZ_LEFT), 0);
  EXPECT_GE(client.SetStreamLevel(1), 0);
  // A fresh connection starts with lens 0 as the main lens.
  EXPECT_EQ(client.GetMainLens(), 0);
  auto commands = camera->Commands();
  // The last profile command since the reconnect names lens 0 with the reduced profile.
  auto profile = std::find_if(commands.rbegin(), commands.rend(),
                              [](auto& c) { return c.code == CMD_SET_PROFILE; });
  ASSERT_NE(profile, commands.rend());
  EXPECT_EQ(ReadLe32(profile->body.data()), 0u);
  EXPECT_EQ(profile->body[4], PROFILE_REDUCED);
}

}  // namespace
