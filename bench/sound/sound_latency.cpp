// Sound latency from camera to sound server: a simulated camera sends, on its
// live sound channel, silence with a tone burst every second; the viewer's
// session client feeds a CAvRender that plays it on a private PulseAudio
// server; the null sink's monitor is recorded in 20 ms pieces stamped on
// arrival. Each burst's onset is matched with the send time of the frame that
// starts it. Prints p50/p90/p99/max per minute and overall, the part spent
// before the render sink (transport), the trend (first minute against last,
// and the fitted slope) that shows any drift, and the latency steps.
// Target: p50 under 150 ms, no growth over ten minutes.
//
//   sound_latency [--minutes N | --seconds N]     (default: 60 s)
#include <getopt.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/config.h"
#include "base/log.h"
#include "codecs/voice/g711.h"
#include "device/p2p_client.h"
#include "device/ppcs_init.h"
#include "media/sink/av_render.h"
#include "platform/sound/pcm_io.h"
#include "sim/camera/sim_camera.h"
#include "tests/support/pulse_server.h"
#include "transport/init_string.h"
#include "transport/p2p_server.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr int kRate = 8000;
constexpr int kFrameSamples = 320;  // the camera's 40 ms sound frames
constexpr int kFramesPerMark = 25;  // a burst every second
constexpr int kMarkKinds = 4;       // the clip loops after four bursts
constexpr int kFramesPerLoop = kFramesPerMark * kMarkKinds;
// Each burst has its own pitch, so an onset is matched with its own burst
// even if the latency grew past a second (up to the clip's four seconds).
constexpr double kMarkHz[kMarkKinds] = {400, 800, 1200, 1600};
constexpr int kBurstSamples = 640;  // 80 ms: two frames
constexpr int kBurstAmplitude = 12000;
// Onset detection on the monitor: a sample this loud after this much quiet.
constexpr int kOnsetLevel = 3000;
constexpr int kQuietLevel = 400;
constexpr int kQuietBeforeOnset = 2400;  // 300 ms
constexpr int kPitchSamples = 400;       // 50 ms of the burst tell its pitch
constexpr int kPieceSamples = 160;       // 20 ms capture pieces
constexpr int kMaxStepsShown = 12;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Four seconds of silence with a burst at the start of each second.
std::vector<int16_t> MarkedClip() {
  std::vector<int16_t> pcm(static_cast<size_t>(kFramesPerLoop) * kFrameSamples, 0);
  for (int k = 0; k < kMarkKinds; ++k) {
    const size_t at = static_cast<size_t>(k) * kFramesPerMark * kFrameSamples;
    for (int i = 0; i < kBurstSamples; ++i) {
      // A quarter-period phase offset keeps samples off exact zeros.
      double phase = 2 * M_PI * kMarkHz[k] * i / kRate + 0.3;
      pcm[at + i] = static_cast<int16_t>(kBurstAmplitude * std::sin(phase));
    }
  }
  return pcm;
}

int NearestKind(double hz) {
  int best = 0;
  for (int k = 1; k < kMarkKinds; ++k) {
    if (std::fabs(hz - kMarkHz[k]) < std::fabs(hz - kMarkHz[best])) best = k;
  }
  return std::fabs(hz - kMarkHz[best]) < 150 ? best : -1;
}

struct Mark {
  int kind;
  Clock::time_point sent;
  bool heard = false;
  bool delivered = false;  // its frame reached the render sink
  Clock::time_point delivered_at;
};

struct Sample {
  double at_s;        // send time since the measurement began
  double latency_ms;  // sent -> heard
  double to_sink_ms;  // sent -> handed to the render sink (NAN: not seen)
};

// The camera side's record of marked frames and the monitor's detected
// onsets, matched as they come.
class Matcher {
 public:
  explicit Matcher(Clock::time_point begin) : begin_(begin) {}

  void FrameSent(uint64_t frame) {
    if (frame % kFramesPerMark != 0) return;
    const auto now = Clock::now();
    std::lock_guard<std::mutex> l(m_);
    Mark mark;
    mark.kind = static_cast<int>(frame % kFramesPerLoop / kFramesPerMark);
    mark.sent = now;
    marks_.push_back(mark);
    while (marks_.size() > 64) {  // bound: only the last few seconds can match
      if (!marks_.front().heard && marks_.front().sent >= begin_) ++lost_;
      marks_.pop_front();
    }
  }

  // A burst's first frame reached the render sink.
  void FrameDelivered(int kind, Clock::time_point at) {
    std::lock_guard<std::mutex> l(m_);
    for (auto it = marks_.rbegin(); it != marks_.rend(); ++it) {
      if (it->kind != kind || it->sent > at) continue;
      if (!it->delivered) {
        it->delivered = true;
        it->delivered_at = at;
      }
      return;
    }
  }

  void OnsetHeard(int kind, Clock::time_point arrival) {
    std::lock_guard<std::mutex> l(m_);
    if (kind < 0) {
      ++unknown_;
      return;
    }
    for (auto it = marks_.rbegin(); it != marks_.rend(); ++it) {
      if (it->kind != kind || it->sent > arrival) continue;
      if (it->heard || arrival - it->sent > std::chrono::seconds(kMarkKinds)) break;
      it->heard = true;
      if (it->sent >= begin_) {
        samples_.push_back({Ms(it->sent - begin_) / 1000, Ms(arrival - it->sent),
                            it->delivered ? Ms(it->delivered_at - it->sent) : NAN});
      }
      return;
    }
    ++unmatched_;
  }

  // Marks sent before `until` and never heard count as lost.
  void Finish(Clock::time_point until) {
    std::lock_guard<std::mutex> l(m_);
    for (auto& m : marks_) {
      if (!m.heard && m.sent >= begin_ && m.sent < until) ++lost_;
    }
    marks_.clear();
  }

  std::vector<Sample> samples() {
    std::lock_guard<std::mutex> l(m_);
    return samples_;
  }
  int lost() {
    std::lock_guard<std::mutex> l(m_);
    return lost_;
  }
  int unmatched() {
    std::lock_guard<std::mutex> l(m_);
    return unmatched_;
  }
  int unknown() {
    std::lock_guard<std::mutex> l(m_);
    return unknown_;
  }

 private:
  const Clock::time_point begin_;
  std::mutex m_;  // guards the fields below
  std::deque<Mark> marks_;
  std::vector<Sample> samples_;
  int lost_ = 0, unmatched_ = 0, unknown_ = 0;
};

// Finds burst onsets in the monitor's pieces and measures how long each
// burst sounds (a gap or a cut in the played sound changes that).
// Capture thread only, except the counters.
class OnsetDetector {
 public:
  explicit OnsetDetector(Matcher* matcher) : matcher_(matcher) {}

  void Piece(const int16_t* s, size_t n) {
    const auto arrival = Clock::now();
    pieces_++;
    for (size_t i = 0; i < n; ++i) {
      const int level = std::abs(static_cast<int>(s[i]));
      if (in_burst_) {
        if (since_onset_ < kPitchSamples) pitch_.push_back(s[i]);
        if (level >= kOnsetLevel) last_loud_ = since_onset_;
        ++since_onset_;
        if (since_onset_ == kPitchSamples) {
          matcher_->OnsetHeard(NearestKind(ZeroCrossingHz(pitch_)), onset_arrival_);
        }
        if (since_onset_ == kBurstWindow) {
          std::lock_guard<std::mutex> l(m_);
          burst_ms_.push_back((last_loud_ + 1) * 1000.0 / kRate);
          in_burst_ = false;
          quiet_ = since_onset_ - last_loud_ - 1;
        }
        continue;
      }
      if (level >= kOnsetLevel && quiet_ >= kQuietBeforeOnset) {
        in_burst_ = true;
        onset_arrival_ = arrival;  // the piece that carries the onset
        since_onset_ = 1;
        last_loud_ = 0;
        pitch_.assign(1, s[i]);
        continue;
      }
      quiet_ = level <= kQuietLevel ? quiet_ + 1 : 0;
    }
  }
  uint64_t pieces() const { return pieces_; }
  std::vector<double> burst_ms() {
    std::lock_guard<std::mutex> l(m_);
    return burst_ms_;
  }

 private:
  // How long after an onset the burst's end is looked for (250 ms).
  static constexpr int kBurstWindow = 2000;

  static double ZeroCrossingHz(const std::vector<int16_t>& s) {
    size_t crossings = 0;
    for (size_t i = 1; i < s.size(); ++i) crossings += (s[i - 1] < 0) != (s[i] < 0);
    return crossings * double(kRate) / 2.0 / (s.size() - 1);
  }

  Matcher* const matcher_;
  std::atomic<uint64_t> pieces_{0};
  int quiet_ = 0;
  bool in_burst_ = false;
  int since_onset_ = 0;
  int last_loud_ = 0;
  Clock::time_point onset_arrival_;
  std::vector<int16_t> pitch_;
  std::mutex m_;  // guards burst_ms_
  std::vector<double> burst_ms_;
};

// The viewer's render sink, stamping the arrival of each burst's first frame
// before it plays it: the latency splits into transport and playback.
class TimingRender : public CAvRender {
 public:
  explicit TimingRender(Matcher* matcher) : CAvRender(nullptr, nullptr), matcher_(matcher) {}
  void OnFrame(uint32_t type, uint32_t timestamp, const uint8_t* data, uint32_t length,
               int key) override {
    if (type == MakeFrameType(CODEC_G711A, 0) && length == kFrameSamples) {
      const bool loud = std::abs(AlawExpand(data[0])) >= kOnsetLevel;
      if (loud && !was_loud_) {
        size_t crossings = 0;
        for (uint32_t i = 1; i < length; ++i) {
          crossings += (AlawExpand(data[i - 1]) < 0) != (AlawExpand(data[i]) < 0);
        }
        matcher_->FrameDelivered(NearestKind(crossings * double(kRate) / 2.0 / (length - 1)),
                                 Clock::now());
      }
      was_loud_ = loud;
    }
    CAvRender::OnFrame(type, timestamp, data, length, key);
  }

 private:
  Matcher* const matcher_;
  bool was_loud_ = false;  // delivering thread only
};

double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return NAN;
  std::sort(v.begin(), v.end());
  size_t i = static_cast<size_t>(std::ceil(p * v.size())) - (p > 0 ? 1 : 0);
  return v[std::min(i, v.size() - 1)];
}

void PrintRow(const char* label, const std::vector<double>& v, const std::vector<double>& to_sink) {
  printf("%-12s %6zu %8.1f %8.1f %8.1f %8.1f %12.1f %10.1f\n", label, v.size(), Percentile(v, 0.5),
         Percentile(v, 0.9), Percentile(v, 0.99),
         v.empty() ? NAN : *std::max_element(v.begin(), v.end()), Percentile(to_sink, 0.5),
         to_sink.empty() ? NAN : *std::max_element(to_sink.begin(), to_sink.end()));
}

// Least-squares slope of latency over time, in ms per minute.
double SlopeMsPerMinute(const std::vector<Sample>& s) {
  if (s.size() < 2) return NAN;
  double mx = 0, my = 0;
  for (auto& x : s) mx += x.at_s, my += x.latency_ms;
  mx /= s.size();
  my /= s.size();
  double sxy = 0, sxx = 0;
  for (auto& x : s)
    sxy += (x.at_s - mx) * (x.latency_ms - my), sxx += (x.at_s - mx) * (x.at_s - mx);
  return sxx > 0 ? sxy / sxx * 60 : NAN;
}

int Fail(const char* what) {
  fprintf(stderr, "sound_latency: %s\n", what);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  int seconds = 60;
  static const option kOptions[] = {
      {"minutes", required_argument, nullptr, 'm'},
      {"seconds", required_argument, nullptr, 's'},
      {nullptr, 0, nullptr, 0},
  };
  auto usage = [] {
    fprintf(stderr, "usage: sound_latency [--minutes N | --seconds N]\n");
    return 2;
  };
  opterr = 0;  // a wrong word gets the usage text, nothing else
  for (int c; (c = getopt_long(argc, argv, "", kOptions, nullptr)) != -1;) {
    if (c == 'm')
      seconds = 60 * atoi(optarg);
    else if (c == 's')
      seconds = atoi(optarg);
    else
      return usage();
  }
  if (optind != argc) return usage();
  if (seconds < 5) return Fail("run at least 5 seconds");

  char dir[] = "/tmp/zorvix-sound-bench-XXXXXX";
  if (!mkdtemp(dir)) return Fail("no temporary folder");
  InitConfigDir("Zorvix", dir);
  LogInit(0, nullptr, 0);
  unsetenv("ZORVIX_SOUND");  // the real sound server, never the null backend

  int rc = 0;
  {
    PulseServer pulse;
    if (!pulse.Ready()) return Fail("pulseaudio did not start");

    P2pServer server;
    P2pServerOptions options;
    options.port = 0;
    std::string error;
    if (!server.Start(options, &error)) return Fail(("P2P server: " + error).c_str());
    const std::string init = MakeInitString({{"127.0.0.1", server.port()}});
    WriteConfigString("env", "p2p_init", init);
    _ppcsInit();

    // Measurement begins after a settling period (connect, player start-up).
    const auto settle = std::chrono::seconds(3);
    const auto begin = Clock::now() + settle;
    Matcher matcher(begin);
    OnsetDetector detector(&matcher);

    setenv("ZORVIX_SOUND_SOURCE", "zvx.monitor", 1);
    auto capture = sound::OpenPcmCapture({kRate, 1}, kPieceSamples,
                                         [&](const int16_t* s, size_t n) { detector.Piece(s, n); });
    unsetenv("ZORVIX_SOUND_SOURCE");
    if (!capture) return Fail("cannot record zvx.monitor");
    // A fresh null sink renders nothing to its monitor until a stream plays
    // into it: a silent stream stays connected for the whole run.
    auto primer = sound::OpenPcmOutput({kRate, 1});
    if (strcmp(primer->Backend(), "pulse") != 0) return Fail("no PulseAudio output");
    std::vector<int16_t> silence(kFrameSamples, 0);
    for (int i = 0; i < 200 && detector.pieces() < 5; ++i) {
      primer->Write(silence.data(), silence.size());
      std::this_thread::sleep_for(milliseconds(40));
    }
    if (detector.pieces() < 5) return Fail("the monitor delivers nothing");

    SimCameraConfig c;
    c.p2p_id = "ZRVX-000903-BENCH";
    c.password = "bench-password";
    c.uuid = c.p2p_id;
    c.device_type = "wifi";
    c.media.sound_codec = sim::SoundCodec::G711A;
    c.media.sound_pcm = std::make_shared<const std::vector<int16_t>>(MarkedClip());
    c.media.sound_frame_sent = [&matcher](uint64_t frame) { matcher.FrameSent(frame); };
    auto camera = std::make_unique<SimCamera>(c);
    if (!camera->Start(init, &error)) return Fail(("camera: " + error).c_str());

    CP2pClient client;
    if (client.Connect(nullptr, c.p2p_id, c.password, 0x08) != 0) return Fail("connect failed");
    // The client releases the sink once its last stream stops.
    CAvRender* sink = new TimingRender(&matcher);
    if (client.StartSoundStream(sink) != 0) return Fail("sound start failed");

    printf("sound latency: camera frame sent -> onset recorded from zvx.monitor\n");
    printf("G.711 A-law, 40 ms frames, a burst every second, %d s measured after %d s settling\n\n",
           seconds, static_cast<int>(settle.count()));
    fflush(stdout);
    const auto end = begin + std::chrono::seconds(seconds);
    int next_report = 60;
    while (Clock::now() < end) {
      std::this_thread::sleep_for(milliseconds(200));
      if (Clock::now() - begin >= std::chrono::seconds(next_report)) {
        printf("... %d s\n", next_report);
        fflush(stdout);
        next_report += 60;
      }
    }
    const uint64_t played = sink->SoundFramesPlayed();
    // Onsets of marks sent just before the end arrive within the latency.
    std::this_thread::sleep_for(milliseconds(1500));
    client.StopSoundStream();
    client.CloseSession();
    camera->Stop();
    capture.reset();
    matcher.Finish(end);
    primer.reset();
    P2pShutdown();
    server.Stop();

    std::vector<Sample> all = matcher.samples();
    all.erase(
        std::remove_if(all.begin(), all.end(), [&](const Sample& s) { return s.at_s >= seconds; }),
        all.end());
    const int minutes = (seconds + 59) / 60;
    printf("%-12s %6s %8s %8s %8s %8s %12s %10s\n", "period", "marks", "p50 ms", "p90 ms", "p99 ms",
           "max ms", "to-sink p50", "to-sink max");
    auto to_sink_of = [](const std::vector<Sample>& v) {
      std::vector<double> out;
      for (auto& s : v) {
        if (!std::isnan(s.to_sink_ms)) out.push_back(s.to_sink_ms);
      }
      return out;
    };
    for (int m = 0; m < minutes; ++m) {
      std::vector<Sample> in;
      std::vector<double> v;
      for (auto& s : all) {
        if (s.at_s >= 60 * m && s.at_s < 60 * (m + 1)) in.push_back(s), v.push_back(s.latency_ms);
      }
      char label[32];
      snprintf(label, sizeof label, "minute %d", m + 1);
      PrintRow(label, v, to_sink_of(in));
    }
    std::vector<double> overall;
    for (auto& s : all) overall.push_back(s.latency_ms);
    PrintRow("overall", overall, to_sink_of(all));

    // Trend: for one minute, its first and last ten seconds stand in.
    std::vector<double> head, tail;
    const double span = minutes > 1 ? 60 : 10;
    for (auto& s : all) {
      if (s.at_s < span) head.push_back(s.latency_ms);
      if (s.at_s >= seconds - span) tail.push_back(s.latency_ms);
    }
    printf(
        "\ntrend: p50 first %s %.1f ms, last %s %.1f ms (change %+.1f ms); slope %+.2f ms/minute\n",
        minutes > 1 ? "minute" : "10 s", Percentile(head, 0.5), minutes > 1 ? "minute" : "10 s",
        Percentile(tail, 0.5), Percentile(tail, 0.5) - Percentile(head, 0.5),
        SlopeMsPerMinute(all));
    // Latency steps: where one mark's latency differs from the one before by
    // more than a frame. Write-as-it-arrives playback holds any queue it
    // gains (after a stall and a burst of frames) until something trims it.
    std::vector<Sample> sorted = all;
    std::sort(sorted.begin(), sorted.end(), [](auto& a, auto& b) { return a.at_s < b.at_s; });
    int steps = 0;
    for (size_t i = 1; i < sorted.size(); ++i) {
      const double d = sorted[i].latency_ms - sorted[i - 1].latency_ms;
      if (std::fabs(d) <= 40) continue;
      if (++steps <= kMaxStepsShown) {
        printf("%s at %.0f s: %.1f -> %.1f ms (to sink %.1f -> %.1f)", steps == 1 ? "steps:" : ",",
               sorted[i].at_s, sorted[i - 1].latency_ms, sorted[i].latency_ms,
               sorted[i - 1].to_sink_ms, sorted[i].to_sink_ms);
      }
    }
    if (steps > kMaxStepsShown) printf(", ... (%d in all)", steps);
    printf("%s\n", steps == 0 ? "steps: none over 40 ms" : "");
    printf(
        "marks matched %zu, lost %d, onsets unmatched %d, onsets of unknown pitch %d; "
        "frames played %llu\n",
        all.size(), matcher.lost(), matcher.unmatched(), matcher.unknown(),
        static_cast<unsigned long long>(played));
    std::vector<double> bursts = detector.burst_ms();
    const size_t broken = std::count_if(bursts.begin(), bursts.end(), [](double ms) {
      return std::fabs(ms - kBurstSamples * 1000.0 / kRate) > 5;
    });
    printf(
        "bursts heard %zu: length min %.1f / p50 %.1f / max %.1f ms (sent %d ms), "
        "%zu off by more than 5 ms\n",
        bursts.size(), bursts.empty() ? NAN : *std::min_element(bursts.begin(), bursts.end()),
        Percentile(bursts, 0.5),
        bursts.empty() ? NAN : *std::max_element(bursts.begin(), bursts.end()),
        kBurstSamples * 1000 / kRate, broken);
    const double p50 = Percentile(overall, 0.5);
    const bool ok = !overall.empty() && p50 < 150;
    printf("target p50 < 150 ms: %s\n", ok ? "met" : "NOT met");
    rc = ok ? 0 : 3;
  }
  LogInit(0, nullptr, 0);
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  return rc;
}
