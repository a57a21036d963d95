// The playback timeline's cost on the offscreen platform: a drag step (the
// model's move, then the visible pieces, the marker and the cursor label
// painted) at 1920 px wide, which has to stay far below a frame; and the
// one-off rendering of the day strips after a record list or a zoom, per day
// of scale, at the default zoom and at one pixel per second.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QWheelEvent>
#include <chrono>
#include <cstdio>
#include <vector>

#include "ui/timeline_wnd.h"

namespace {

constexpr int64_t kDay = 1715299200;  // 2024-05-10 00:00 UTC

// A busy day: continuous recording in ten-minute files with a gap every
// hour, and an event every 20 minutes.
std::vector<CloudRecord> BusyDay() {
  std::vector<CloudRecord> day;
  for (int64_t t = kDay; t < kDay + 86400; t += 600) {
    CloudRecord r;
    r.start = t;
    r.duration = (t - kDay) % 3600 == 3000 ? 300 : 600;
    day.push_back(r);
    if ((t - kDay) % 1200 == 0) {
      CloudRecord e;
      e.start = t + 120;
      e.duration = 45;
      e.tag = 1;
      day.push_back(e);
    }
  }
  return day;
}

void Mouse(QWidget* w, QEvent::Type type, int x, Qt::MouseButtons buttons, quint64 ms) {
  const QPointF at(x, w->height() / 2);
  QMouseEvent e(type, at, w->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
  e.setTimestamp(ms);
  QApplication::sendEvent(w, &e);
}

void Zoom(QWidget* w, int notches) {
  const QPointF at(w->width() / 2, w->height() / 2);
  QWheelEvent e(at, w->mapToGlobal(at), {}, {0, notches * 120}, Qt::NoButton, Qt::NoModifier,
                Qt::NoScrollPhase, false);
  QApplication::sendEvent(w, &e);
}

void BM_TimelineDragRepaint1920(benchmark::State& state) {
  const std::vector<CloudRecord> day = BusyDay();
  CTimelineWnd w;
  w.resize(1920, 48);
  w.SetRecords(&day, kDay + 12 * 3600);
  QImage frame(w.size(), QImage::Format_ARGB32_Premultiplied);
  w.render(&frame);  // the strips are rendered here, before the drag
  quint64 ms = 1000;
  int x = 960;
  Mouse(&w, QEvent::MouseButtonPress, x, Qt::LeftButton, ms);
  int step = 3;
  for (auto _ : state) {
    // Back and forth across the middle of the day: a piece boundary now and then.
    if (x > 1400 || x < 500) step = -step;
    x += step;
    Mouse(&w, QEvent::MouseMove, x, Qt::LeftButton, ms += 16);
    w.render(&frame);
    benchmark::DoNotOptimize(frame.constBits());
  }
  Mouse(&w, QEvent::MouseButtonRelease, x, Qt::NoButton, ms + 1000);
}
BENCHMARK(BM_TimelineDragRepaint1920)->Unit(benchmark::kMicrosecond);

// Argument: wheel notches in from the default (0: 5 s a pixel, 3: 1 s a pixel).
void BM_TimelineStripsPerDay(benchmark::State& state) {
  const std::vector<CloudRecord> day = BusyDay();
  CTimelineWnd w;
  w.resize(1920, 48);
  w.SetRecords(&day, kDay);
  Zoom(&w, static_cast<int>(state.range(0)));
  double days = 0;
  for (const auto& s : w.model().strips()) days += s.duration / 86400.0;
  double ms = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    w.RenderStrips();
    ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  }
  state.counters["seconds_per_px"] = w.model().seconds_per_pixel();
  state.counters["days"] = days;
  state.counters["ms_per_day"] = ms / static_cast<double>(state.iterations()) / days;
}
BENCHMARK(BM_TimelineStripsPerDay)->Arg(0)->Arg(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  std::printf("target: a drag repaint at 1920 px under 2 ms\n");
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
