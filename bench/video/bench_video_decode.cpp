// Decode plus colour conversion of 1080p H.264: one stream, then four at once
// (four cameras on one machine), in CPU time per frame and cores at 25 frames
// a second, printed beside `ffmpeg -threads 1 -pix_fmt bgra -f null` on the
// same file.
//
//   bench_video_decode [FILE.264]
// Without a file, an 8-second 1080p25 camera-like stream is made with the
// ffmpeg program (libx264, no B-frames, a key frame every 2 s) in /tmp.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include "bench/support/bench_util.h"
#include "bench/support/headless_window.h"
#include "media/decode/video_dec_ddraw.h"
#include "media/vout/video_render_base.h"
#include "media/vout/yuv_convert.h"

namespace {

// Converts every picture into an RGB32 buffer, as the raster presenter does.
class MemoryRender : public CVideoRenderBase {
 public:
  explicit MemoryRender(std::shared_ptr<IVideoWindow> w) : CVideoRenderBase(std::move(w), false) {}
  void Redraw() override {}
  int OpenSurfaces(int width, int height) override {
    width_ = width;
    height_ = height;
    surface_.assign(static_cast<size_t>(width) * height * 4, 0);
    return 0;
  }
  void CloseSurfaces() override { surface_.clear(); }
  int Draw(const uint8_t* y, int ls, const uint8_t* u, const uint8_t* v, int cs, int) override {
    const YuvSource src{y, u, v, ls, cs, width_, height_};
    return ConvertFast(src, kSurfaceRgb32, surface_.data(), width_ * 4) ? 0 : -1;
  }

 private:
  int width_ = 0, height_ = 0;
  std::vector<uint8_t> surface_;
};

class MemoryFactory : public IVideoRenderFactory {
 public:
  bool IsVideoWindow(WindowHandle w) override { return w != nullptr; }
  std::unique_ptr<CVideoRenderBase> CreateRender(WindowHandle) override {
    return std::make_unique<MemoryRender>(std::make_shared<HeadlessVideoWindow>());
  }
};

double ThreadCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return ts.tv_sec + ts.tv_nsec / 1e9;
}

// Decodes and converts every unit; returns the thread's CPU seconds.
double PlayStream(const std::vector<AccessUnit>& units, MemoryFactory* factory) {
  HeadlessVideoWindow window;
  CVideoDecDDraw dec(&window, factory);
  const double t0 = ThreadCpuSeconds();
  for (const AccessUnit& u : units) dec.DecodeAndShow(CODEC_H264, u.data(), u.size(), 2);
  return ThreadCpuSeconds() - t0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string file = argc > 1 ? argv[1] : kBenchStreamPath;
  const std::vector<AccessUnit> units = LoadBenchStream(argc > 1 ? argv[1] : nullptr);
  if (units.empty()) return 1;
  const double frames = static_cast<double>(units.size());
  MemoryFactory factory;
  printf("%s: %zu frames, %s fast path\n", file.c_str(), units.size(),
         CpuHasAvx2() ? "AVX2" : "portable");

  const double one = PlayStream(units, &factory);
  printf("  1 stream : %6.2f ms CPU per frame, %.3f of a core at 25 fps\n", one / frames * 1e3,
         one / frames * 25);

  std::vector<double> cpu(4);
  std::vector<std::thread> threads;
  const auto w0 = std::chrono::steady_clock::now();
  for (int i = 0; i < 4; ++i)
    threads.emplace_back([&, i] { cpu[i] = PlayStream(units, &factory); });
  for (auto& t : threads) t.join();
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - w0).count();
  const double four = cpu[0] + cpu[1] + cpu[2] + cpu[3];
  printf(
      "  4 streams: %6.2f ms CPU per frame per stream, %.3f of a core per stream at 25 fps "
      "(%.2f s wall for %.0f frames each)\n",
      four / 4 / frames * 1e3, four / 4 / frames * 25, wall, frames);

  PrintFfmpegReference(file, frames);
  return 0;
}
