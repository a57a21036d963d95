// The "camera" member of scenario devices as the simulated cameras read it,
// and the demo world's variety of media.
#include <gtest/gtest.h>

#include <set>

#include "sim/camera/camera_media.h"
#include "sim/camera/camera_service.h"
#include "sim/scenario/scenario.h"

namespace {

TEST(ScenarioMedia, CameraMembersBecomeTheCameraConfig) {
  // Device 1 sets every camera member, including an unknown SD tag. Device 2 has only rejected
  // values: a size out of range, an unknown sound codec and a negative fault size.
  const char* text = R"({"accounts": [{"user": "u@x", "password": "p", "devices": [
    {"id": 1, "uuid": "U1", "name": "Porch", "p2p_id": "ZVXA-000001-AAAAA", "is_online": 1,
     "camera": {"lenses": 2, "video_codec": "h265", "video_size": "800x450",
                "video_small_size": "400x226", "video_fps": 20, "video_kbps": 900,
                "clip_seconds": 3, "audio_codec": "aac", "sound_seconds": 6,
                "sd_card": true, "sd_records_per_day": 12, "sd_record_sec": 90,
                "sd_tags": ["motion", "fire", "no-such-tag"], "talkback_wav": "heard.wav",
                "faults": {"refuse_stream_start": true, "drop_session_after_frames": 7,
                           "stall_channel": 3, "stall_after_frames": 4,
                           "oversize_key_bytes": 350000, "frames_before_key": 2}}},
    {"id": 2, "uuid": "U2", "p2p_id": "ZVXA-000002-AAAAA",
     "camera": {"video_size": "13x7", "audio_codec": "mp3", "faults": {"oversize_key_bytes": -5}}}]}]})";
  Scenario scenario;
  std::string error;
  ASSERT_TRUE(ParseScenario(text, 1700000000, &scenario, &error)) << error;
  SimCameraConfig c;
  // The third argument is the directory that talkback_wav is resolved against, as the
  // "/scenes/heard.wav" check shows.
  ASSERT_TRUE(CameraConfigFromScenario(scenario.accounts[0].devices[0], &c, "/scenes"));
  EXPECT_EQ(c.name, "Porch");
  EXPECT_EQ(c.media.lenses, 2);
  EXPECT_EQ(c.media.video_codec, sim::ClipCodec::H265);
  EXPECT_EQ(c.media.width, 800);
  EXPECT_EQ(c.media.height, 450);
  EXPECT_EQ(c.media.small_width, 400);
  EXPECT_EQ(c.media.small_height, 226);
  EXPECT_EQ(c.media.fps, 20);
  EXPECT_EQ(c.media.bitrate_kbps, 900);
  EXPECT_EQ(c.media.clip_seconds, 3);
  EXPECT_EQ(c.media.sound_codec, sim::SoundCodec::Aac);
  EXPECT_EQ(c.media.sound_seconds, 6);
  EXPECT_EQ(c.media.talkback_wav, "/scenes/heard.wav");
  EXPECT_EQ(c.sd_records_per_day, 12);
  EXPECT_EQ(c.sd_record_sec, 90);
  // Tags map to numbers, and the unknown tag becomes 0.
  EXPECT_EQ(c.sd_tags, (std::vector<uint8_t>{1, 11, 0}));
  EXPECT_TRUE(c.faults.refuse_stream_start);
  EXPECT_EQ(c.faults.drop_session_after_frames, 7);
  EXPECT_EQ(c.faults.stall_channel, 3);
  EXPECT_EQ(c.faults.stall_after_frames, 4);
  EXPECT_EQ(c.faults.oversize_key_bytes, 350000u);
  EXPECT_EQ(c.faults.frames_before_key, 2);

  // Lens 1 with profile 5 selects the small size. The group of pictures follows fps 20, which
  // gives one key frame a second, and the bitrate drops from 900 to 300.
  const sim::ClipParams small = LiveClipParams(c, 1, 5);
  EXPECT_EQ(small.title, "Porch");
  EXPECT_EQ(small.lens, 1);
  EXPECT_EQ(small.width, 400);
  EXPECT_EQ(small.gop_frames, 20);  // a key frame every second
  EXPECT_EQ(small.bitrate_kbps, 300);
  // Profile 1 and unknown profiles both give the full 800 width.
  EXPECT_EQ(LiveClipParams(c, 0, 1).width, 800);
  EXPECT_EQ(LiveClipParams(c, 0, 9).width, 800);  // unknown profiles: full

  // Out-of-range and unknown values keep the defaults.
  SimCameraConfig d;
  // With no directory argument; device 2's values all fall back as the checks below show.
  ASSERT_TRUE(CameraConfigFromScenario(scenario.accounts[0].devices[1], &d));
  EXPECT_EQ(d.media.width, 640);
  EXPECT_EQ(d.media.height, 360);
  EXPECT_EQ(d.media.sound_codec, sim::SoundCodec::G711A);
  EXPECT_EQ(d.media.lenses, 1);
  EXPECT_EQ(d.faults.oversize_key_bytes, 0u);
  // With no name, the p2p id becomes the clip title.
  EXPECT_EQ(d.name, "");
  EXPECT_EQ(LiveClipParams(d, 0, 1).title, "ZVXA-000002-AAAAA");
}

TEST(ScenarioMedia, EveryDemoCameraStreamsAndTheCodecsVary) {
  Scenario scenario;
  std::string error;
  ASSERT_TRUE(ParseScenario(DemoScenarioText(), 1700000000, &scenario, &error)) << error;
  std::set<sim::ClipCodec> video;
  std::set<sim::SoundCodec> sound;
  // Counted over every device of the first account, and each device must convert.
  int cameras = 0, dual = 0, with_sd = 0;
  for (const auto& device : scenario.accounts[0].devices) {
    SimCameraConfig c;
    ASSERT_TRUE(CameraConfigFromScenario(device, &c)) << device.name;
    ++cameras;
    video.insert(c.media.video_codec);
    sound.insert(c.media.sound_codec);
    dual += c.media.lenses == 2;
    with_sd += c.sd_records_per_day > 0;
    EXPECT_FALSE(c.name.empty());
  }
  EXPECT_EQ(cameras, 8);
  EXPECT_EQ(video.size(), 2u);
  // All five sound codecs appear: G.711 A-law and µ-law, IMA ADPCM, G.726 and AAC.
  EXPECT_EQ(sound.size(), 5u);
  EXPECT_GE(dual, 2);
  EXPECT_GE(with_sd, 4);
}

}  // namespace
