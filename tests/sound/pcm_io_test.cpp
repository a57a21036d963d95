// Sound through a real sound server: played to a null sink and recorded
// back from its monitor with our own capture.
#include "platform/sound/pcm_io.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <mutex>
#include <thread>
#include <vector>

#include "../support/monitor_recorder.h"
#include "../support/pulse_server.h"

namespace {

using Clock = SteadyClock;
constexpr int kRate = 8000;
constexpr int kPiece = 160;  // 20 ms

std::vector<int16_t> Tone(double hz, int samples, int& phase) {
  std::vector<int16_t> out(static_cast<size_t>(samples));
  for (auto& s : out) {
    s = static_cast<int16_t>(12000 * std::sin(2 * M_PI * hz * phase / kRate));
    ++phase;
  }
  return out;
}

class SoundTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { server_ = new PulseServer; }
  static void TearDownTestSuite() { delete server_; }

  // Plays a tone in 40 ms frames at the pace a camera sends them.
  void PlayPaced(sound::IPcmOutput& out, double hz, int ms) {
    auto next = Clock::now();
    for (int t = 0; t < ms; t += 40) {
      auto frame = Tone(hz, kRate * 40 / 1000, phase_);
      out.Write(frame.data(), frame.size());
      next += std::chrono::milliseconds(40);
      std::this_thread::sleep_until(next);
    }
  }

  // A fresh null sink renders nothing to its monitor until a stream plays
  // into it; play silence until the recorder hears the sink running.
  void Prime(sound::IPcmOutput& out, MonitorRecorder& rec) {
    std::vector<int16_t> silence(kRate * 40 / 1000, 0);
    auto next = Clock::now();
    for (int i = 0; i < 200 && rec.pieces() < 5; ++i) {
      out.Write(silence.data(), silence.size());
      next += std::chrono::milliseconds(40);
      std::this_thread::sleep_until(next);
    }
    ASSERT_GE(rec.pieces(), 5u);
    std::this_thread::sleep_for(std::chrono::milliseconds(400));  // let the queued silence drain
  }

  static PulseServer* server_;
  int phase_ = 0;
};
PulseServer* SoundTest::server_ = nullptr;

TEST_F(SoundTest, ToneComesOutOfTheServerAndAnUnderrunIsSilence) {
  ASSERT_TRUE(server_->Ready());
  MonitorRecorder rec;
  ASSERT_TRUE(rec.ok());
  auto out = sound::OpenPcmOutput({kRate, 1});
  ASSERT_STREQ(out->Backend(), "pulse");
  Prime(*out, rec);

  auto start = Clock::now();
  PlayPaced(*out, 440, 1000);
  auto tone_end = Clock::now();

  std::this_thread::sleep_for(std::chrono::milliseconds(900));  // nothing arrives: underrun
  auto gap_end = Clock::now();

  double rms, hz;
  rec.Measure(start + std::chrono::milliseconds(400), tone_end, &rms, &hz);
  EXPECT_GT(rms, 3000);
  EXPECT_NEAR(hz, 440, 30);
  // After the queue has drained, the output is silence, not old sound.
  rec.Measure(tone_end + std::chrono::milliseconds(500), gap_end, &rms, &hz);
  EXPECT_LT(rms, 50);

  // And the next sound plays again.
  auto again = Clock::now();
  PlayPaced(*out, 880, 800);
  rec.Measure(again + std::chrono::milliseconds(400), Clock::now(), &rms, &hz);
  EXPECT_NEAR(hz, 880, 40);
}

TEST_F(SoundTest, BurstsAreCutToTheLatencyBoundAndStopSilences) {
  MonitorRecorder rec;
  ASSERT_TRUE(rec.ok());
  auto out = sound::OpenPcmOutput({kRate, 1});
  Prime(*out, rec);
  // Two seconds at once: only what fits under the latency bound is queued.
  auto burst = Tone(440, 2 * kRate, phase_);
  uint64_t dropped_before = out->DroppedSamples();
  size_t accepted = out->Write(burst.data(), burst.size());
  EXPECT_LT(accepted, static_cast<size_t>(kRate / 2));
  EXPECT_EQ(out->DroppedSamples() - dropped_before, burst.size() - accepted);

  PlayPaced(*out, 440, 600);
  out->Stop();
  auto stopped = Clock::now();
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  double rms, hz;
  rec.Measure(stopped + std::chrono::milliseconds(300), Clock::now(), &rms, &hz);
  EXPECT_LT(rms, 50);
}

TEST(SoundBackendTest, NullBackendWhenForced) {
  setenv("ZORVIX_SOUND", "null", 1);
  auto out = sound::OpenPcmOutput({kRate, 1});
  EXPECT_STREQ(out->Backend(), "null");
  EXPECT_EQ(sound::OpenPcmCapture({kRate, 1}, kPiece, [](const int16_t*, size_t) {}), nullptr);
  unsetenv("ZORVIX_SOUND");
}

}  // namespace
