// Live video of the simulated cameras over a real P2P session: what the
// viewer's receiving threads get on channels 2 and 3.
#include <gtest/gtest.h>

#include "device/device_commands.h"
#include "tests/simmedia/sim_media_fixture.h"

namespace simmedia {
namespace {

TEST(LiveVideo, StreamsStartWithAKeyFrameAndCarryParameterSetsBeforeEveryKey) {
  // Each clip codec paired with the codec id the frame header must carry.
  const struct {
    sim::ClipCodec codec;
    uint8_t wire;
  } kCases[] = {{sim::ClipCodec::H264, WIRE_CODEC_H264}, {sim::ClipCodec::H265, WIRE_CODEC_H265}};
  for (const auto& k : kCases) {
    const bool hevc = k.codec == sim::ClipCodec::H265;
    Connected c = StartAndConnect(SmallCamera(1, k.codec));
    ASSERT_TRUE(c.session);
    // Stream 0 is the main lens; a negative result is a command failure.
    ASSERT_GE(StartLiveVideoCmd(c.session.get(), 0), 0);
    // 30 frames: more than one key frame (one a second at 25 fps).
    std::vector<Frame> frames = ReadFrames(c.sid(), CH_LIVE_VIDEO_0, 30);
    ASSERT_EQ(frames.size(), 30u) << hevc;
    // The camera marks stream 0 live once the start command is handled.
    EXPECT_TRUE(c.camera->state().live[0]);
    int keys = 0;
    for (size_t i = 0; i < frames.size(); ++i) {
      const Frame& f = frames[i];
      EXPECT_EQ(f.header.codec, k.wire);
      // A one-lens camera tags every frame with lens 0, and the unused header field stays zero.
      EXPECT_EQ(f.header.lens, 0);
      EXPECT_EQ(f.header.unused, 0u);
      ASSERT_GE(f.payload.size(), 5u);
      EXPECT_EQ(0, memcmp(f.payload.data(), "\0\0\0\1", 4));
      const std::vector<int> types = NalTypes(f.payload, hevc);
      const int first_parameter_set = hevc ? 32 : 7;  // VPS / SPS
      // Any nonzero flags value marks a key frame.
      const bool key = f.header.flags != 0;
      EXPECT_EQ(key, !types.empty() && types[0] == first_parameter_set) << i;
      keys += key;
      if (i > 0) {
        // Timestamps are in milliseconds, so 25 fps means 40 ms apart; the unsigned difference is
        // exact while timestamps rise.
        EXPECT_EQ(f.header.timestamp - frames[i - 1].header.timestamp, 40u) << i;
      }
    }
    EXPECT_NE(frames[0].header.flags, 0);
    EXPECT_EQ(keys, 2);  // frames 0 and 25
    // Every frame must give exactly one picture, at SmallCamera's full size of 176x96.
    const auto pictures = DecodeVideo(frames, hevc);
    ASSERT_EQ(pictures.size(), frames.size());
    EXPECT_EQ(pictures[0].width, 176);
    EXPECT_EQ(pictures[0].height, 96);

    ASSERT_GE(StopLiveVideoCmd(c.session.get(), 0), 0);
    // The reply can come before the camera's state changes, so the check polls.
    EXPECT_TRUE(Eventually([&] { return !c.camera->state().live[0]; }));
    // Whatever was under way drains; then the channel stays quiet.
    Frame f;
    // Reads whatever is already in flight until a 300 ms gap.
    while (ReadFrame(c.sid(), CH_LIVE_VIDEO_0, &f, 300) == 0) {
    }
    EXPECT_EQ(ReadFrame(c.sid(), CH_LIVE_VIDEO_0, &f, 300), P2P_ERROR_TIME_OUT);
    CloseP2pSession(&c.session);
  }
}

TEST(LiveVideo, ReducedProfileGivesTheSmallerPicture) {
  Connected c = StartAndConnect(SmallCamera());
  ASSERT_TRUE(c.session);
  // Set before start, the profile makes the very first frames 96x64.
  ASSERT_GE(SetStreamProfileCmd(c.session.get(), 0, PROFILE_REDUCED), 0);
  ASSERT_GE(StartLiveVideoCmd(c.session.get(), 0), 0);
  auto small = DecodeVideo(ReadFrames(c.sid(), CH_LIVE_VIDEO_0, 3), false);
  ASSERT_FALSE(small.empty());
  EXPECT_EQ(small[0].width, 96);
  EXPECT_EQ(small[0].height, 64);

  // A profile change while streaming restarts the stream with a key frame.
  ASSERT_GE(SetStreamProfileCmd(c.session.get(), 0, PROFILE_FULL), 0);
  // 60 frames (2.4 s) leave room for the restart to reach the channel.
  std::vector<Frame> frames = ReadFrames(c.sid(), CH_LIVE_VIDEO_0, 60);
  ASSERT_EQ(frames.size(), 60u);
  size_t first_full = frames.size();
  // Decodes each frame alone and stops at the first 176-wide picture; that frame must carry the
  // key flag.
  for (size_t i = 0; i < frames.size() && first_full == frames.size(); ++i) {
    auto size = DecodeVideo({frames[i]}, false);
    if (!size.empty() && size[0].width == 176) first_full = i;
  }
  ASSERT_LT(first_full, frames.size());
  EXPECT_NE(frames[first_full].header.flags, 0);
}

TEST(LiveVideo, TwoLensesOnTwoChannelsWhicheverIsTheMainLens) {
  // Two lenses with H.265, so both streams carry parameter sets in their HEVC form.
  Connected c = StartAndConnect(SmallCamera(2, sim::ClipCodec::H265));
  ASSERT_TRUE(c.session);
  ASSERT_GE(StartLiveVideoCmd(c.session.get(), 0), 0);
  ASSERT_GE(StartLiveVideoCmd(c.session.get(), 1), 0);
  auto main = ReadFrames(c.sid(), CH_LIVE_VIDEO_0, 5);
  // Each lens streams on its own channel, and each must open with a key frame.
  auto second = ReadFrames(c.sid(), CH_LIVE_VIDEO_1, 5);
  ASSERT_EQ(main.size(), 5u);
  ASSERT_EQ(second.size(), 5u);
  EXPECT_NE(main[0].header.flags, 0);
  EXPECT_NE(second[0].header.flags, 0);
  for (const auto& f : main) EXPECT_EQ(f.header.lens, 0);
  for (const auto& f : second) EXPECT_EQ(f.header.lens, 1);

  // Lens 1 becomes the main lens: the camera remembers it, and each stream
  // keeps its lens (the viewer exchanges its windows itself).
  int lens = -1;
  ASSERT_EQ(SetMainLensCmd(c.session.get(), 1), 0);
  ASSERT_EQ(GetMainLensCmd(c.session.get(), &lens), 0);
  EXPECT_EQ(lens, 1);
  // After the switch, channel 0 still carries lens 0.
  auto after = ReadFrames(c.sid(), CH_LIVE_VIDEO_0, 30);
  ASSERT_EQ(after.size(), 30u);
  for (const auto& f : after) EXPECT_EQ(f.header.lens, 0);
}

TEST(LiveVideo, OneLensCameraSendsNothingForStreamOne) {
  Connected c = StartAndConnect(SmallCamera(1));
  ASSERT_TRUE(c.session);
  // The start is accepted, yet nothing arrives within 400 ms.
  ASSERT_GE(StartLiveVideoCmd(c.session.get(), 1), 0);
  Frame f;
  EXPECT_EQ(ReadFrame(c.sid(), CH_LIVE_VIDEO_1, &f, 400), P2P_ERROR_TIME_OUT);
  // The session serves on.
  int lens = -1;
  // A reply to a later command shows the session outlived the request.
  EXPECT_EQ(GetMainLensCmd(c.session.get(), &lens), 0);
}

}  // namespace
}  // namespace simmedia
