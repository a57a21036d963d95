// What the playback start-up benchmarks share (cloud here, SD card in
// bench/device): a window without a display whose renderer converts every
// picture into a real RGB32 surface, as the viewer's presenter has it done,
// and a render sink that notes when the first video frame reaches it. The
// two moments split "first picture in the window" into the time before the
// sink and the time inside it (the decoder's settle wait, the first decode
// and the conversion).
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

#include "bench/support/headless_window.h"
#include "media/sink/av_render.h"
#include "media/vout/surface_render.h"

using BenchClock = std::chrono::steady_clock;

// The first video frame at the sink and the first converted picture of one
// start; each is noted once, by whichever thread gets there.
class FirstPictureClock {
 public:
  void Reset() {
    frame_ = 0;
    picture_ = 0;
  }
  void NoteFrame() { Note(frame_); }
  void NotePicture() { Note(picture_); }
  bool HasPicture() const { return picture_ != 0; }
  // Milliseconds from `start`, or -1 when it has not happened.
  double FrameMs(BenchClock::time_point start) const { return Since(frame_, start); }
  double PictureMs(BenchClock::time_point start) const { return Since(picture_, start); }

  // Waits (bounded) for the first picture.
  bool WaitForPicture(std::chrono::milliseconds limit = std::chrono::seconds(20)) const {
    const auto end = BenchClock::now() + limit;
    while (!HasPicture() && BenchClock::now() < end)
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    return HasPicture();
  }

 private:
  static int64_t Now() { return BenchClock::now().time_since_epoch().count(); }
  static void Note(std::atomic<int64_t>& at) {
    int64_t none = 0;
    at.compare_exchange_strong(none, Now());
  }
  static double Since(const std::atomic<int64_t>& at, BenchClock::time_point start) {
    const int64_t t = at;
    if (t == 0) return -1;
    return std::chrono::duration<double, std::milli>(BenchClock::duration(t) -
                                                     start.time_since_epoch())
        .count();
  }
  std::atomic<int64_t> frame_{0};
  std::atomic<int64_t> picture_{0};
};

// Converts like the viewer's renderer and tells the clock of each new picture.
class ClockedSurfaceRender : public CSurfaceRender {
 public:
  ClockedSurfaceRender(std::shared_ptr<IVideoWindow> window, FirstPictureClock* clock)
      : CSurfaceRender(std::move(window), kSurfaceRgb32), clock_(clock) {}
  ~ClockedSurfaceRender() override { CloseSurfaces(); }

 protected:
  void PictureReady(bool fresh) override {
    if (fresh) clock_->NotePicture();
  }

 private:
  FirstPictureClock* const clock_;
};

// The process's renderer factory for the one bench window, for its lifetime.
class BenchWindowFactory : public IVideoRenderFactory {
 public:
  explicit BenchWindowFactory(FirstPictureClock* clock) : clock_(clock) {
    SetVideoRenderFactory(this);
  }
  ~BenchWindowFactory() override { SetVideoRenderFactory(nullptr); }
  WindowHandle window() const { return window_.get(); }
  bool IsVideoWindow(WindowHandle w) override { return w == window_.get(); }
  std::unique_ptr<CVideoRenderBase> CreateRender(WindowHandle w) override {
    if (w != window_.get()) return nullptr;
    return std::make_unique<ClockedSurfaceRender>(window_, clock_);
  }

 private:
  FirstPictureClock* const clock_;
  // A tile-sized window.
  const std::shared_ptr<HeadlessVideoWindow> window_ =
      std::make_shared<HeadlessVideoWindow>(960, 540);
};

// The tile's sink, noting when the first video frame reaches it.
class ClockedAvRender : public CAvRender {
 public:
  ClockedAvRender(WindowHandle window, FirstPictureClock* clock)
      : CAvRender(window, nullptr), clock_(clock) {}
  void OnFrame(uint32_t type, uint32_t timestamp, const uint8_t* data, uint32_t length,
               int key) override {
    if (IsVideoCodec(FrameCodec(type))) clock_->NoteFrame();
    CAvRender::OnFrame(type, timestamp, data, length, key);
  }

 private:
  FirstPictureClock* const clock_;
};

// One start: when the first frame reached the sink and when its picture was ready.
struct StartupRun {
  double frame_ms = -1;
  double picture_ms = -1;
};

inline double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t rank = static_cast<size_t>(std::ceil(p * static_cast<double>(v.size())));
  return v[std::min(v.size() - 1, rank == 0 ? 0 : rank - 1)];
}

// One line per case: the start as the user sees it against its goal, then
// where the time went. The sink's part holds the decoder's settle wait.
inline void PrintStartup(const char* what, const std::vector<StartupRun>& runs, double goal_ms) {
  std::vector<double> total, to_sink, in_sink;
  for (const StartupRun& r : runs) {
    if (r.picture_ms < 0 || r.frame_ms < 0) continue;
    total.push_back(r.picture_ms);
    to_sink.push_back(r.frame_ms);
    in_sink.push_back(r.picture_ms - r.frame_ms);
  }
  if (total.size() < runs.size())
    printf("%s: %zu of %zu starts showed no picture\n", what, runs.size() - total.size(),
           runs.size());
  if (total.empty()) return;
  const double p50 = Percentile(total, 0.5), p90 = Percentile(total, 0.9);
  printf("%-18s median %6.1f ms, p90 %6.1f ms; goal < %.0f ms: %s\n", what, p50, p90, goal_ms,
         p90 < goal_ms ? "met" : "missed");
  const double sink = Percentile(in_sink, 0.5);
  printf(
      "%-18s to the sink %5.1f ms, in the sink %5.1f ms (settle wait %d ms, decode and "
      "conversion %.1f ms); without the wait %5.1f ms\n",
      "", Percentile(to_sink, 0.5), sink, kDecoderSettleMs, sink - kDecoderSettleMs,
      p50 - kDecoderSettleMs);
}
