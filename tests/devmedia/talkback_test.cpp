// Talkback to a simulated camera: a known sound fed in 20 ms pieces through
// the session's target arrives at the camera as A-law that decodes to the
// same sound, and the session's own sound is off while talking.
#include "device/talkback.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

#include "device/p2p_client.h"
#include "sim/camera/sim_camera.h"
#include "tests/devmedia/devmedia_world.h"
#include "tests/support/recording_sink.h"

namespace {

using namespace std::chrono_literals;

constexpr int kPieceSamples = 160;  // 20 ms at 8 kHz

// A speech-like test sound: two tones and a slow swell.
std::vector<int16_t> TestSound(int samples) {
  std::vector<int16_t> out(static_cast<size_t>(samples));
  for (int i = 0; i < samples; ++i) {
    double t = i / 8000.0;
    double swell = 0.5 + 0.5 * std::sin(2 * M_PI * 1.5 * t);
    out[static_cast<size_t>(i)] = static_cast<int16_t>(
        swell * (9000 * std::sin(2 * M_PI * 440 * t) + 4000 * std::sin(2 * M_PI * 1230 * t)));
  }
  return out;
}

// The best normalised correlation of `heard` against `sent` over small shifts.
double BestCorrelation(const std::vector<int16_t>& sent, const std::vector<int16_t>& heard) {
  double best = 0;
  for (int shift = 0; shift <= 320 && static_cast<size_t>(shift) < heard.size(); ++shift) {
    double sxy = 0, sxx = 0, syy = 0;
    for (size_t i = 0; i + shift < heard.size() && i < sent.size(); ++i) {
      double x = sent[i], y = heard[i + shift];
      sxy += x * y;
      sxx += x * x;
      syy += y * y;
    }
    if (sxx > 0 && syy > 0) best = std::max(best, sxy / std::sqrt(sxx * syy));
  }
  return best;
}

TEST(Talkback, SoundFedToTheTargetArrivesAtTheCameraWhileItsSoundIsOff) {
  SimCameraConfig config = MediaCameraConfig(1);
  config.media.cache_dir = DevmediaWorld::Dir() + "/clips";
  auto camera = std::make_unique<SimCamera>(config);
  std::string error;
  ASSERT_TRUE(camera->Start(DevmediaWorld::InitString(), &error)) << error;
  RecordingSink sink;
  CP2pClient client;
  ASSERT_EQ(client.Connect(nullptr, config.p2p_id, config.password, 0x08), 0);
  ASSERT_EQ(client.StartSoundStream(&sink), 0);

  CTalkback talk;
  ASSERT_EQ(talk.StartWithoutCapture(&client), 0);
  EXPECT_EQ(talk.StartWithoutCapture(&client), -1);  // one talk at a time
  EXPECT_TRUE(client.IsSoundMuted());                // the camera's own sound is off
  ASSERT_TRUE(Eventually([&] { return camera->state().talk; }));

  const std::vector<int16_t> sent = TestSound(8000);  // one second
  uint8_t encoded[kTalkEncodedBytes];
  auto next = std::chrono::steady_clock::now();
  for (size_t at = 0; at + kPieceSamples <= sent.size(); at += kPieceSamples) {
    int n = talk.target()->EncodeAudio(&sent[at], kPieceSamples * 2, encoded);
    ASSERT_EQ(n, kPieceSamples);  // 320 bytes of PCM become 160 bytes of A-law
    EXPECT_GE(talk.target()->SendAudio(encoded, n), 0);
    next += 20ms;
    std::this_thread::sleep_until(next);
  }
  ASSERT_TRUE(Eventually([&] { return camera->talkback().Samples().size() >= sent.size(); }));
  talk.Stop();
  talk.Stop();
  EXPECT_FALSE(client.IsSoundMuted());

  // The camera heard the same sound (A-law costs a little), and the sink kept
  // the talk as lens-1 frames for a recording.
  EXPECT_GT(BestCorrelation(sent, camera->talkback().Samples()), 0.98);
  size_t talk_frames = 0;
  for (auto& f : sink.Frames()) talk_frames += f.type == kTalkbackFrameType;
  EXPECT_EQ(talk_frames, sent.size() / kPieceSamples);
  client.StopSoundStream();
}

}  // namespace
