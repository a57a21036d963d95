// CPU of decode + conversion + presentation of one and four 1080p25 H.264
// streams into raster VideoWidgets: the whole road of a live tile after the
// network. Frames are fed at 25 per second, as cameras send them, so the
// presenter coalesces repaints as it does for real. Prints CPU per frame and
// cores per stream for this process and for the X server, beside
// `ffmpeg -threads 1 -pix_fmt bgra -f null` on the same file.
//
//   bench_render_present [FILE.264]
// Without $DISPLAY it starts its own Xvfb when there is one (else Qt's
// offscreen platform, which paints but shows nothing). Without a file an
// 8-second camera-like 1080p25 stream is made with the ffmpeg program.
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QEventLoop>
#include <QGridLayout>
#include <QWidget>
#include <chrono>
#include <cstdio>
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
#include "media/av_types.h"
#include "media/decode/video_dec_ddraw.h"
#include "media/vout/yuv_convert.h"
#include "platform/qt/qt_video.h"
#include "platform/qt/qt_video_presenter.h"
#include "platform/qt/video_widget.h"

namespace {

using Clock = std::chrono::steady_clock;

pid_t Spawn(const std::vector<std::string>& argv) {
  pid_t pid = fork();
  if (pid == 0) {
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    freopen("/dev/null", "w", stderr);
    execvp(args[0], args.data());
    _exit(127);
  }
  return pid;
}

// CPU seconds of another process so far (utime + stime from /proc).
double ProcessCpuSeconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string s((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  size_t close = s.rfind(')');
  if (close == std::string::npos) return 0;
  std::vector<std::string> f;
  size_t at = close + 2;
  while (at < s.size()) {
    size_t sp = s.find(' ', at);
    f.push_back(s.substr(at, sp - at));
    if (sp == std::string::npos) break;
    at = sp + 1;
  }
  if (f.size() < 13) return 0;
  return (std::stod(f[11]) + std::stod(f[12])) / sysconf(_SC_CLK_TCK);
}

double SelfCpuSeconds() {
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  return ru.ru_utime.tv_sec + ru.ru_stime.tv_sec +
         (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

// Starts Xvfb on a free display and sets $DISPLAY; 0 when there is none.
pid_t StartXvfb() {
  if (access("/usr/bin/Xvfb", X_OK) != 0) return 0;
  for (int n = 90; n < 100; ++n) {
    const std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
    if (access(lock.c_str(), F_OK) == 0) continue;
    const std::string display = ":" + std::to_string(n);
    pid_t pid = Spawn({"Xvfb", display, "-screen", "0", "1920x1080x24", "-nolisten", "tcp"});
    for (int i = 0; i < 50; ++i) {
      if (access(("/tmp/.X11-unix/X" + std::to_string(n)).c_str(), F_OK) == 0) {
        setenv("DISPLAY", display.c_str(), 1);
        return pid;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
  }
  return 0;
}

struct Figures {
  double self_cpu = 0, server_cpu = 0, frames = 0;
  uint64_t flushes = 0, paints = 0;
};

// `n` streams into an n-tile window at 25 frames a second.
Figures Run(QApplication& app, const std::vector<AccessUnit>& units, int n, pid_t server) {
  QWidget top;
  auto* grid = new QGridLayout(&top);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setSpacing(0);
  std::vector<VideoWidget*> widgets;
  for (int i = 0; i < n; ++i) {
    widgets.push_back(new VideoWidget);
    grid->addWidget(widgets.back(), i / 2, i % 2);
  }
  top.resize(n == 1 ? 960 : 1920, n == 1 ? 540 : 1080);
  top.show();
  for (int i = 0; i < 20; ++i) app.processEvents();

  std::vector<std::unique_ptr<CVideoDecDDraw>> decoders;
  for (VideoWidget* w : widgets) decoders.push_back(std::make_unique<CVideoDecDDraw>(w->Handle()));

  Figures f;
  const uint64_t flushes0 = QtVideoPresenter::Instance()->Flushes();
  const double self0 = SelfCpuSeconds(), server0 = server ? ProcessCpuSeconds(server) : 0;
  std::atomic<int> running{n};
  QEventLoop loop;  // the GUI thread sleeps until the presenter or the end wakes it
  std::vector<std::thread> threads;
  for (int i = 0; i < n; ++i) {
    threads.emplace_back([&, i] {
      auto next = Clock::now();
      for (const AccessUnit& u : units) {
        decoders[i]->DecodeAndShow(CODEC_H264, u.data(), u.size(), kDisplayKeepAspect);
        next += std::chrono::milliseconds(40);
        std::this_thread::sleep_until(next);
      }
      if (--running == 0) QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
  }
  loop.exec();
  for (auto& t : threads) t.join();
  for (int i = 0; i < 5; ++i) app.processEvents();
  f.self_cpu = SelfCpuSeconds() - self0;
  f.server_cpu = server ? ProcessCpuSeconds(server) - server0 : 0;
  f.frames = static_cast<double>(units.size()) * n;
  f.flushes = QtVideoPresenter::Instance()->Flushes() - flushes0;
  for (VideoWidget* w : widgets) f.paints += w->PaintCount();
  decoders.clear();
  return f;
}

void Print(const char* label, const Figures& f, int n) {
  const double per_frame = f.self_cpu / f.frames;
  printf(
      "  %s: %6.2f ms CPU per frame, %.3f of a core per stream at 25 fps; X server %.3f of a "
      "core per stream; %llu presenter passes, %llu paints\n",
      label, per_frame * 1e3, per_frame * 25, f.server_cpu / f.frames * 25,
      static_cast<unsigned long long>(f.flushes), static_cast<unsigned long long>(f.paints));
}

}  // namespace

int main(int argc, char** argv) {
  const std::string file = argc > 1 ? argv[1] : kBenchStreamPath;
  const std::vector<AccessUnit> units = LoadBenchStream(argc > 1 ? argv[1] : nullptr);
  if (units.empty()) return 1;

  pid_t xvfb = 0;
  if (getenv("DISPLAY") == nullptr) xvfb = StartXvfb();
  if (getenv("DISPLAY") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  setenv("ZORVIX_VIDEO_PATH", "raster", 0);
  int qargc = 1;
  char name[] = "bench_render_present";
  char* qargv[] = {name, nullptr};
  Figures one, four;
  {
    QApplication app(qargc, qargv);
    QtVideoInfo info = InstallQtVideo();
    printf("%s: %zu frames of 1080p25; display %s (%s), %s path, %s conversion\n", file.c_str(),
           units.size(), getenv("DISPLAY") ? getenv("DISPLAY") : "none",
           QApplication::platformName().toUtf8().constData(),
           info.path == VideoPath::kOpenGl ? "OpenGL" : "raster",
           CpuHasAvx2() ? "AVX2" : "portable");
    one = Run(app, units, 1, xvfb);
    Print("1 stream  (960x540 tile) ", one, 1);
    four = Run(app, units, 4, xvfb);
    Print("4 streams (2x2 960x540)  ", four, 4);
  }
  if (xvfb > 0) {
    kill(xvfb, SIGTERM);
    waitpid(xvfb, nullptr, 0);
  }

  PrintFfmpegReference(file, static_cast<double>(units.size()));
  return 0;
}
