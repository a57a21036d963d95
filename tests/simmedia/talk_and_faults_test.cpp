// Talkback heard by the simulated camera, and the media faults a scenario
// or a test switches on.
#include <gtest/gtest.h>

#include <cmath>

#include "../app/temp_dir.h"
#include "codecs/voice/g711.h"
#include "device/command_protocol.h"
#include "device/device_commands.h"
#include "device/result_codes.h"
#include "tests/simmedia/sim_media_fixture.h"

namespace simmedia {
namespace {

// Sends one talkback frame as the viewer does: header, then payload.
void SendTalkFrame(int sid, const std::vector<uint8_t>& alaw, uint8_t codec = WIRE_CODEC_G711A) {
  // FrameHeader is zero-initialised, so only the codec and length fields are set. The header and
  // the payload go as two separate writes on CH_TALK. Because the ASSERTs sit in a void helper, a
  // failed one returns only from this helper, not from the calling test.
  FrameHeader h{};
  h.codec = codec;
  h.length = static_cast<uint32_t>(alaw.size());
  uint8_t header[kFrameHeaderSize];
  WriteFrameHeader(h, header);
  ASSERT_EQ(P2pWrite(sid, CH_TALK, reinterpret_cast<const char*>(header), sizeof header),
            static_cast<int>(sizeof header));
  ASSERT_EQ(P2pWrite(sid, CH_TALK, reinterpret_cast<const char*>(alaw.data()),
                     static_cast<int>(alaw.size())),
            static_cast<int>(alaw.size()));
}

TEST(Talkback, ArrivingFramesAreDecodedKeptAndWrittenAsWav) {
  TempDir dir;
  SimCameraConfig config = SmallCamera();
  config.media.talkback_wav = dir.file("talk.wav");
  Connected c = StartAndConnect(config);
  ASSERT_TRUE(c.session);

  // 25 pieces of 20 ms: half a second of a 440 Hz tone in A-law.
  std::vector<uint8_t> sent;
  // 25 × 160 = 4000 samples, which is half a second at 8000 samples per second. Each sample is the
  // sine scaled to ±8000 and compressed to one A-law byte, so `sent` holds one byte per sample.
  for (int i = 0; i < 25 * 160; ++i) {
    sent.push_back(
        AlawCompress(static_cast<int16_t>(8000 * std::sin(2 * M_PI * 440 * i / 8000.0))));
  }
  ASSERT_GE(StartTalkCmd(c.session.get()), 0);
  for (int piece = 0; piece < 25; ++piece) {
    SendTalkFrame(c.sid(), std::vector<uint8_t>(sent.begin() + piece * 160,
                                                sent.begin() + (piece + 1) * 160));
  }
  // This μ-law frame comes after the 25 A-law ones. The summary below expects 25 frames and 1
  // rejected, and the samples still equal `expected`, so a refused frame adds nothing.
  SendTalkFrame(c.sid(), std::vector<uint8_t>(160, 0xFF), WIRE_CODEC_G711U);  // not A-law: refused
  ASSERT_GE(StopTalkCmd(c.session.get()), 0);

  // The expected samples are the A-law round trip of the sent bytes, not the original sine,
  // because compression is lossy and the camera can only recover the expanded values.
  std::vector<int16_t> expected;
  for (uint8_t b : sent) expected.push_back(AlawExpand(b));
  // The WAV is polled until its size is the 44-byte header plus 2 bytes per 16-bit sample: 44 + 2
  // × 4000 = 8044 bytes.
  ASSERT_TRUE(Eventually(
      [&] { return ReadFile(config.media.talkback_wav).size() == 44 + 2 * expected.size(); }));
  EXPECT_FALSE(c.camera->state().talk);
  const sim::TalkbackSummary summary = c.camera->talkback().Summary();
  EXPECT_EQ(summary.frames, 25u);
  EXPECT_EQ(summary.rejected_frames, 1u);
  EXPECT_EQ(summary.talks, 1u);
  EXPECT_EQ(c.camera->talkback().Samples(), expected);

  // These checks cover the fixed offsets of a 44-byte WAV header: "RIFF" at 0, "WAVEfmt " at 8,
  // the sample rate at 24 and "data" at 36. The memcpy reads the rate in host byte order.
  const std::string wav = ReadFile(config.media.talkback_wav);
  EXPECT_EQ(wav.substr(0, 4), "RIFF");
  EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
  EXPECT_EQ(wav.substr(36, 4), "data");
  uint32_t rate;
  memcpy(&rate, wav.data() + 24, 4);
  EXPECT_EQ(rate, 8000u);
  // (8044 − 44) / 2 = 4000 samples are compared against the expanded bytes.
  std::vector<int16_t> in_file((wav.size() - 44) / 2);
  memcpy(in_file.data(), wav.data() + 44, in_file.size() * 2);
  EXPECT_EQ(in_file, expected);

  // A new talk begins empty; a test can write it anywhere.
  ASSERT_GE(StartTalkCmd(c.session.get()), 0);
  SendTalkFrame(c.sid(), std::vector<uint8_t>(sent.begin(), sent.begin() + 160));
  // The sample count is 160 rather than 4160, so the kept samples restart with each talk while the
  // talks counter keeps adding up.
  ASSERT_TRUE(Eventually([&] { return c.camera->talkback().Summary().samples == 160; }));
  EXPECT_EQ(c.camera->talkback().Summary().talks, 2u);
  ASSERT_TRUE(c.camera->WriteTalkbackWav(dir.file("second.wav")));
  // One 160-sample frame gives 160 × 2 = 320 bytes of data after the 44-byte header.
  EXPECT_EQ(ReadFile(dir.file("second.wav")).size(), 44u + 320u);
}

TEST(MediaFaults, DropTheSessionMidStream) {
  SimCameraConfig config = SmallCamera();
  // The camera ends the session after 10 video frames. Asking for 100 yields only 10, the next
  // read reports a remote close, and the camera's session count falls back to 0.
  config.faults.drop_session_after_frames = 10;
  Connected c = StartAndConnect(config);
  ASSERT_TRUE(c.session);
  ASSERT_GE(StartLiveVideoCmd(c.session.get(), 0), 0);
  std::vector<Frame> frames = ReadFrames(c.sid(), CH_LIVE_VIDEO_0, 100);
  EXPECT_EQ(frames.size(), 10u);
  Frame f;
  EXPECT_EQ(ReadFrame(c.sid(), CH_LIVE_VIDEO_0, &f), P2P_ERROR_SESSION_CLOSED_REMOTE);
  EXPECT_TRUE(Eventually([&] { return c.camera->state().sessions == 0; }));
}

TEST(MediaFaults, StalledChannelGoesQuietWhileTheSessionLivesOn) {
  SimCameraConfig config = SmallCamera();
  config.faults.stall_channel = CH_LIVE_VIDEO_0;
  config.faults.stall_after_frames = 5;
  Connected c = StartAndConnect(config);
  ASSERT_TRUE(c.session);
  ASSERT_GE(StartLiveVideoCmd(c.session.get(), 0), 0);
  ASSERT_GE(StartLiveAudioCmd(c.session.get()), 0);
  // Ten video frames are asked for but only 5 arrive before the stall. Audio frames and a command
  // answer still come through, which shows that the session itself stays open.
  EXPECT_EQ(ReadFrames(c.sid(), CH_LIVE_VIDEO_0, 10, 600).size(), 5u);
  EXPECT_EQ(ReadFrames(c.sid(), CH_LIVE_AUDIO, 5).size(), 5u);  // other channels flow
  int lens = -1;
  EXPECT_EQ(GetMainLensCmd(c.session.get(), &lens), 0);

  // Switched off, the channel flows again.
  c.camera->SetFaults(SimCameraFaults{});
  EXPECT_EQ(ReadFrames(c.sid(), CH_LIVE_VIDEO_0, 3).size(), 3u);
}

TEST(MediaFaults, OversizeKeyFramesStillDecode) {
  // The same check runs for both codecs; `hevc` tells DecodeVideo which decoder to use.
  for (auto codec : {sim::ClipCodec::H264, sim::ClipCodec::H265}) {
    const bool hevc = codec == sim::ClipCodec::H265;
    SimCameraConfig config = SmallCamera(1, codec);
    config.faults.oversize_key_bytes = 350000;
    Connected c = StartAndConnect(config);
    ASSERT_TRUE(c.session);
    ASSERT_GE(StartLiveVideoCmd(c.session.get(), 0), 0);
    std::vector<Frame> frames = ReadFrames(c.sid(), CH_LIVE_VIDEO_0, 26);
    ASSERT_EQ(frames.size(), 26u);
    // Frames 0 and 25 carry a nonzero flag and are padded to exactly 350000 bytes in both header
    // and payload. Frame 1 stays under 300000, so only flagged frames are inflated. Decoding all
    // 26 frames shows the padding does not break the stream.
    for (size_t i : {size_t{0}, size_t{25}}) {
      EXPECT_NE(frames[i].header.flags, 0) << i;
      EXPECT_EQ(frames[i].header.length, 350000u) << i;
      EXPECT_EQ(frames[i].payload.size(), 350000u) << i;
    }
    EXPECT_LT(frames[1].header.length, 300000u);
    EXPECT_EQ(DecodeVideo(frames, hevc).size(), frames.size()) << hevc;
  }
}

TEST(MediaFaults, FramesBeforeTheFirstKeyFrame) {
  SimCameraConfig config = SmallCamera();
  config.faults.frames_before_key = 3;
  Connected c = StartAndConnect(config);
  ASSERT_TRUE(c.session);
  ASSERT_GE(StartLiveVideoCmd(c.session.get(), 0), 0);
  std::vector<Frame> frames = ReadFrames(c.sid(), CH_LIVE_VIDEO_0, 5);
  ASSERT_EQ(frames.size(), 5u);
  // The first 3 frames are unflagged, frame 3 is the first flagged one, and frame 4 is unflagged
  // again, so the fault only delays the first key frame.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(frames[i].header.flags, 0) << i;
  EXPECT_NE(frames[3].header.flags, 0);
  EXPECT_EQ(frames[4].header.flags, 0);
}

TEST(MediaFaults, RefusedStreamStartsSendAGenericAnswerAndNothingElse) {
  SimCameraConfig config = SmallCamera();
  config.faults.refuse_stream_start = true;
  config.sd_records_per_day = 24;
  Connected c = StartAndConnect(config);
  ASSERT_TRUE(c.session);
  uint8_t answer[8];
  // Each start command is paired with the channel its media would use, so one table drives both
  // the answer checks and the silence checks.
  const struct {
    uint32_t code;
    uint8_t channel;
  } kStarts[] = {{CMD_START_LIVE, CH_LIVE_VIDEO_0},
                 {CMD_START_AUDIO, CH_LIVE_AUDIO},
                 {CMD_SD_PLAYBACK, CH_PLAYBACK_VIDEO}};
  // All three requests are sent first, then each answer is collected by its command code, so the
  // order in which the answers arrive does not matter.
  ASSERT_GE(StartLiveVideoCmd(c.session.get(), 0), 0);
  ASSERT_GE(StartLiveAudioCmd(c.session.get()), 0);
  ASSERT_GE(SdPlayAtCmd(c.session.get(), DeviceTimeFromSeconds(time(nullptr) - 3600)), 0);
  for (const auto& k : kStarts) {
    EXPECT_EQ(_P2pRecvResp(c.sid(), k.code, answer, sizeof answer, 2000), DEV_ERR_REJECTED_FIRST)
        << k.code;
  }
  // After the refusals, a 300 ms read on each media channel times out with no frame.
  for (const auto& k : kStarts) {
    Frame f;
    EXPECT_EQ(ReadFrame(c.sid(), k.channel, &f, 300), P2P_ERROR_TIME_OUT) << k.code;
  }
  EXPECT_FALSE(c.camera->state().live[0]);
  EXPECT_FALSE(c.camera->state().audio);
  // Other commands are served as ever.
  int lens = -1;
  EXPECT_EQ(GetMainLensCmd(c.session.get(), &lens), 0);
}

}  // namespace
}  // namespace simmedia
