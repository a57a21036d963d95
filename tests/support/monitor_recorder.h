// Records what a private PulseAudio server's null sink plays, from its
// monitor, stamping each 20 ms piece with its arrival time.
#pragma once

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/sound/pcm_io.h"

using SteadyClock = std::chrono::steady_clock;

// RMS and zero-crossing frequency of a stretch of 8 kHz samples.
inline void ToneOf(const std::vector<int16_t>& s, double* rms, double* hz) {
  double sum = 0;
  size_t crossings = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    sum += double(s[i]) * s[i];
    if (i > 0 && (s[i - 1] < 0) != (s[i] < 0)) ++crossings;
  }
  *rms = s.empty() ? 0 : std::sqrt(sum / s.size());
  *hz = s.size() < 2 ? 0 : crossings * 8000.0 / 2.0 / (s.size() - 1);
}

class MonitorRecorder {
 public:
  MonitorRecorder() {
    setenv("ZORVIX_SOUND_SOURCE", "zvx.monitor", 1);
    capture_ = sound::OpenPcmCapture({8000, 1}, 160, [this](const int16_t* s, size_t n) {
      std::lock_guard<std::mutex> l(m_);
      pieces_.push_back({SteadyClock::now(), std::vector<int16_t>(s, s + n)});
    });
    unsetenv("ZORVIX_SOUND_SOURCE");
  }
  bool ok() const { return capture_ != nullptr; }
  size_t pieces() {
    std::lock_guard<std::mutex> l(m_);
    return pieces_.size();
  }

  // Over the pieces that arrived in [from, to): the RMS of all, and the
  // median zero-crossing frequency of the loud ones (a piece lost on a busy
  // machine does not bend it).
  void Measure(SteadyClock::time_point from, SteadyClock::time_point to, double* rms, double* hz) {
    std::lock_guard<std::mutex> l(m_);
    double sum = 0;
    size_t n = 0;
    std::vector<double> freqs;
    for (auto& p : pieces_) {
      if (p.at < from || p.at >= to) continue;
      double r, f;
      ToneOf(p.samples, &r, &f);
      sum += r * r * p.samples.size();
      n += p.samples.size();
      if (r > 1000) freqs.push_back(f);
    }
    *rms = n ? std::sqrt(sum / n) : -1;
    std::sort(freqs.begin(), freqs.end());
    *hz = freqs.empty() ? 0 : freqs[freqs.size() / 2];
  }

 private:
  struct Piece {
    SteadyClock::time_point at;
    std::vector<int16_t> samples;
  };
  std::mutex m_;
  std::vector<Piece> pieces_;
  std::unique_ptr<sound::IPcmCapture> capture_;
};
