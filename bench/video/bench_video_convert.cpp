// Milliseconds per 1080p frame for the colour conversion into an RGB32
// surface: the reference, the fast path (AVX2 and portable), libyuv's
// I420ToARGB on the same frame, and a memcpy of the output's size.
#include <libyuv/convert_argb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "media/vout/yuv_convert.h"

namespace {

constexpr int kWidth = 1920, kHeight = 1080;
constexpr int kRounds = 15, kFramesPerRound = 20;

struct Candidate {
  const char* name;
  std::function<void()> run;
  double best_ms = 1e9;
};

// Rounds go through all candidates in turn, so that load from other work on
// the machine falls on all of them alike; each keeps its best round's mean.
void Measure(std::vector<Candidate>& candidates) {
  for (auto& c : candidates) c.run();  // warm caches and lazy tables
  for (int r = 0; r < kRounds; ++r)
    for (auto& c : candidates) {
      auto t0 = std::chrono::steady_clock::now();
      for (int i = 0; i < kFramesPerRound; ++i) c.run();
      auto t1 = std::chrono::steady_clock::now();
      c.best_ms = std::min(
          c.best_ms, std::chrono::duration<double, std::milli>(t1 - t0).count() / kFramesPerRound);
    }
}

}  // namespace

int main() {
  std::vector<uint8_t> y(kWidth * kHeight), u(kWidth * kHeight / 4), v(kWidth * kHeight / 4);
  std::mt19937 rng(1);
  // A camera-like picture: smooth gradients with some noise.
  for (int r = 0; r < kHeight; ++r)
    for (int c = 0; c < kWidth; ++c)
      y[r * kWidth + c] = static_cast<uint8_t>((r + c) / 12 + rng() % 16);
  for (size_t i = 0; i < u.size(); ++i) {
    u[i] = static_cast<uint8_t>(110 + rng() % 40);
    v[i] = static_cast<uint8_t>(100 + rng() % 60);
  }
  const YuvSource src{y.data(), u.data(), v.data(), kWidth, kWidth / 2, kWidth, kHeight};
  const int pitch = kWidth * 4;
  std::vector<uint8_t> out(static_cast<size_t>(pitch) * kHeight), copy_src(out.size(), 1);

  std::vector<Candidate> c = {
      {"reference (tables, per pixel)",
       [&] { ConvertReference(src, kSurfaceRgb32, out.data(), pitch); }},
      {CpuHasAvx2() ? "fast path (AVX2)" : "fast path (no AVX2)",
       [&] { ConvertFast(src, kSurfaceRgb32, out.data(), pitch); }},
      {"fast path (portable)",
       [&] { ConvertFast(src, kSurfaceRgb32, out.data(), pitch, ConvertPath::kPortable); }},
      {"fast path to RGB565", [&] { ConvertFast(src, kSurfaceRgb565, out.data(), kWidth * 2); }},
      {"libyuv I420ToARGB",
       [&] {
         libyuv::I420ToARGB(y.data(), kWidth, u.data(), kWidth / 2, v.data(), kWidth / 2,
                            out.data(), pitch, kWidth, kHeight);
       }},
      {"memcpy of the RGB32 frame", [&] { memcpy(out.data(), copy_src.data(), out.size()); }},
  };
  Measure(c);
  printf("1920x1080 to RGB32, ms per frame (best of %d rounds of %d frames)\n", kRounds,
         kFramesPerRound);
  for (const auto& x : c) printf("  %-32s %7.3f\n", x.name, x.best_ms);
  printf("fast / libyuv = %.2f (target at most 1.30); reference / libyuv = %.1f\n",
         c[1].best_ms / c[4].best_ms, c[0].best_ms / c[4].best_ms);
  return 0;
}
