// The Qt presenter on Qt's offscreen platform: pictures drawn by media
// threads reach VideoWidgets through the one presenter, pending pictures
// coalesce, and posting to a window that is gone is safe.
#include <gtest/gtest.h>

#include <QApplication>
#include <QWheelEvent>
#include <atomic>
#include <thread>

#include "media/decode/video_dec_ddraw.h"
#include "media/sink/av_render.h"
#include "platform/qt/qt_video.h"
#include "platform/qt/qt_video_presenter.h"
#include "platform/qt/qt_video_window.h"
#include "platform/qt/video_widget.h"
#include "platform/qt/window_post.h"
#include "tests/render/render_test_support.h"

namespace {

// A global environment that makes one QApplication for the whole test binary on the offscreen
// platform, with the null sound backend, and installs Qt video once; the variables are set before
// the QApplication is built so its platform choice sees them, and argc and argv are static because
// QApplication keeps references to them while it lives.
class QtEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("ZORVIX_SOUND", "null");
    static int argc = 1;
    static char name[] = "test_qt_presenter";
    static char* argv[] = {name, nullptr};
    app_ = new QApplication(argc, argv);
    info_ = InstallQtVideo();
  }
  void TearDown() override { delete app_; }
  QtVideoInfo info_;

 private:
  QApplication* app_ = nullptr;
};
// AddGlobalTestEnvironment takes ownership; the pointer is kept so tests can read info_, which
// SetUp fills before any test runs.
QtEnvironment* const g_env =
    static_cast<QtEnvironment*>(::testing::AddGlobalTestEnvironment(new QtEnvironment));

// Encodes the six-frame 176 x 144 stream on first use only; the vector is never freed, so the
// returned reference stays valid for the whole run, worker threads included.
const std::vector<AccessUnit>& Stream() {
  static const auto* units =
      new std::vector<AccessUnit>(EncodeTestStream(StreamSpec(false, 176, 144, 6)));
  return *units;
}

// Decodes the first count units on a separate thread and joins before returning, so the GUI thread
// handles no events meanwhile and the posted pictures wait until the caller pumps; a count past
// the stream's end is clamped by the loop condition.
void DecodeOnWorker(CVideoDecDDraw* dec, size_t count) {
  std::thread t([&] {
    for (size_t i = 0; i < count && i < Stream().size(); ++i)
      dec->DecodeAndShow(CODEC_H264, Stream()[i].data(), Stream()[i].size(), kDisplayKeepAspect);
  });
  t.join();
}

// The reference stores 4 bytes per pixel in blue, green, red order with rows width * 4 bytes
// apart, e.g. x 5, y 7 in a 176-wide picture starts at (7 * 176 + 5) * 4 = 4948.
QRgb PixelOf(const RgbPicture& p, int x, int y) {
  const uint8_t* px = p.pixels.data() + (static_cast<size_t>(y) * p.width + x) * 4;
  return qRgb(px[2], px[1], px[0]);
}

TEST(QtPresenterTest, OffscreenPlatformDrawsOnTheRasterPath) {
  EXPECT_EQ(g_env->info_.path, VideoPath::kRaster);
  EXPECT_TRUE(IsSoftwareGlRenderer("llvmpipe (LLVM 15.0.6, 256 bits)"));
  EXPECT_FALSE(IsSoftwareGlRenderer("Mesa Intel(R) UHD Graphics 620"));
}

// The presenter and paint counters accumulate across tests, so each check compares against the
// baselines taken below.
TEST(QtPresenterTest, LatePaintsGetEveryPictureInOrderUpToThePoolThenTheNewest) {
  ASSERT_FALSE(Stream().empty());
  VideoWidget widget;
  widget.resize(176, 144);
  widget.show();
  QApplication::processEvents();
  int drawn_signals = 0;
  QObject::connect(&widget, &VideoWidget::pictureDrawn, [&] { ++drawn_signals; });

  CVideoDecDDraw dec(widget.Handle());
  ASSERT_EQ(dec.RendererCount(), 1);
  auto* presenter = QtVideoPresenter::Instance();
  const uint64_t marked = presenter->PicturesMarked(), handed = presenter->PicturesHanded();
  const uint64_t painted = VideoWidget::NewPicturesPainted();
  // Twenty rounds let queued posts and the paints they trigger all run.
  auto pump = [] {
    for (int i = 0; i < 20; ++i) QApplication::processEvents();
  };

  // Two pictures while the GUI thread is busy: both are painted, in turn.
  DecodeOnWorker(&dec, 2);
  pump();
  EXPECT_EQ(presenter->PicturesMarked() - marked, 2u);
  EXPECT_EQ(presenter->PicturesHanded() - handed, 2u);
  EXPECT_EQ(VideoWidget::NewPicturesPainted() - painted, 2u);

  // The whole stream again with the GUI thread away: the widget holds one
  // picture, so two wait and the older ones make room; the newest are painted.
  DecodeOnWorker(&dec, Stream().size());
  pump();
  // 2 earlier pictures plus all 6 of this run are marked, but only 2 more are handed: 2 + 2 = 4 in
  // all.
  EXPECT_EQ(presenter->PicturesMarked() - marked, 2u + Stream().size());
  EXPECT_EQ(presenter->PicturesHanded() - handed, 4u);
  EXPECT_EQ(VideoWidget::NewPicturesPainted() - painted, 4u);
  EXPECT_EQ(drawn_signals, static_cast<int>(2 + Stream().size()));  // one notification per picture

  // The widget shows the last picture, 1:1, exactly as the reference conversion.
  const QImage shot = widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
  const RgbPicture want = ReferenceRgb(Stream(), false);
  ASSERT_EQ(shot.width(), 176);
  int mismatches = 0;
  // Samples every 7th row and 5th column; the mask ignores the alpha byte.
  for (int y = 0; y < 144; y += 7)
    for (int x = 0; x < 176; x += 5)
      if ((shot.pixel(x, y) & 0xFFFFFF) != (PixelOf(want, x, y) & 0xFFFFFF)) ++mismatches;
  EXPECT_EQ(mismatches, 0);
}

TEST(QtPresenterTest, ScaledPictureKeepsItsAspectWithBlackBarsAndZoomShowsTheNavigator) {
  VideoWidget widget;
  widget.resize(480, 144);
  widget.show();
  QApplication::processEvents();
  CVideoDecDDraw dec(widget.Handle());
  DecodeOnWorker(&dec, 2);
  QApplication::processEvents();
  // 176 x 144 fits 480 x 144 at scale 1, so the picture starts at (480 - 176) / 2 = 152.
  VideoGeometry g = widget.PictureGeometry();
  EXPECT_EQ(g.dest.Width(), 176);  // fitted into 480 x 144: 176 x 144, centred
  EXPECT_EQ(g.dest.left, (480 - 176) / 2);
  QImage shot = widget.grab().toImage();
  EXPECT_EQ(shot.pixel(5, 70) & 0xFFFFFF, 0u);  // bar
  // Column 152 + 88 = 240 is the middle of the picture.
  EXPECT_NE(shot.pixel(g.dest.left + 88, 70) & 0xFFFFFF, 0u);

  // A wheel step over the widget zooms in; the navigator and its white frame appear.
  QWheelEvent wheel(QPointF(240, 72), QPointF(240, 72), QPoint(), QPoint(0, 120), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  // An angle delta of 120 is one wheel step; the event is delivered synchronously, the repaint by
  // processEvents.
  QApplication::sendEvent(&widget, &wheel);
  QApplication::processEvents();
  g = widget.PictureGeometry();
  ASSERT_TRUE(g.zoomed);
  // The zoomed source crop is expected to start 176 / 16 = 11 pixels in.
  EXPECT_EQ(g.src.left, 176 / 16);
  shot = widget.grab().toImage();
  // The frame's left and right edges are sampled at its vertical middle; right is exclusive, hence
  // the minus one.
  const int mid_y = (g.zoom_frame.top + g.zoom_frame.bottom) / 2;
  EXPECT_EQ(shot.pixel(g.zoom_frame.left, mid_y) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(shot.pixel(g.zoom_frame.right - 1, mid_y) & 0xFFFFFF, 0xFFFFFFu);
}

TEST(QtPresenterTest, PostingAfterTheWidgetIsGoneIsSafe) {
  auto* widget = new VideoWidget;
  WindowHandle handle = widget->Handle();
  AvEventTargetPtr events = widget->AvEventTarget();
  std::shared_ptr<QtVideoWindow> window = QtVideoWindow::Find(handle);
  ASSERT_NE(window, nullptr);
  std::atomic<int> ran{0};
  int events_seen = 0;
  QObject::connect(widget, &VideoWidget::avEvent, [&](uint, int, qintptr) { ++events_seen; });

  // Queued while the widget lives, delivered after it is gone: dropped.
  std::thread([&] {
    // These three posts are queued on the GUI thread and only handled by the processEvents after
    // the delete, so they must find the widget gone.
    window->PostToWidget([&](VideoWidget*) { ++ran; });
    events->PostAvEvent(kMsgAvEvent, 2, 1);
    window->Invalidate(true);
  }).join();
  delete widget;
  QApplication::processEvents();
  EXPECT_EQ(ran.load(), 0);
  EXPECT_EQ(events_seen, 0);

  // Posted after it is gone: nothing happens, and the handle is no window any more.
  std::thread([&] {
    // Once the widget is gone, PostToWidget returns false instead of queuing.
    EXPECT_FALSE(window->PostToWidget([&](VideoWidget*) { ++ran; }));
    events->PostAvEvent(kMsgAvEvent, 2, 1);
    window->PostPictureDrawn(nullptr);
  }).join();
  QApplication::processEvents();
  EXPECT_EQ(ran.load(), 0);
  // The held shared_ptr keeps the window object usable after Find has stopped resolving its
  // handle.
  EXPECT_EQ(QtVideoWindow::Find(handle), nullptr);
  EXPECT_FALSE(window->IsAlive());
}

TEST(QtPresenterTest, SinkEventsArriveAsSignals) {
  VideoWidget widget;
  std::vector<std::tuple<uint, int, qintptr>> got;
  QObject::connect(&widget, &VideoWidget::avEvent,
                   [&](uint m, int c, qintptr v) { got.emplace_back(m, c, v); });
  SinkPtr<CAvRender> sink(new CAvRender(widget.Handle(), widget.AvEventTarget()));
  // Events from a non-GUI thread appear as avEvent signals only once the GUI thread processes
  // events below.
  std::thread([&] {
    sink->OnEvent(2, 42);
    sink->OnEvent(-10005, 7);
    sink->OnEvent(9, 100);  // no event window: dropped
  }).join();
  QApplication::processEvents();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0], std::make_tuple(uint(kMsgAvEvent), 2, qintptr(42)));
  EXPECT_EQ(got[1], std::make_tuple(uint(kMsgAvEvent), -10005, qintptr(7)));
}

// A media thread feeds the stream for up to 200 rounds while the GUI thread pumps for about 300
// ms, deletes the widget mid-stream, then pumps again; the stop flag ends the feeding before the
// join.
TEST(QtPresenterTest, WidgetDestroyedWhileAMediaThreadDraws) {
  auto* widget = new VideoWidget;
  widget->resize(176, 144);
  widget->show();
  QApplication::processEvents();
  SinkPtr<CAvRender> sink(new CAvRender(widget->Handle(), widget->AvEventTarget()));
  std::atomic<bool> stop{false};
  std::thread media([&] {
    for (int round = 0; !stop.load() && round < 200; ++round) {
      for (size_t i = 0; i < Stream().size(); ++i)
        sink->OnFrame(CODEC_H264, 0, Stream()[i].data(), static_cast<uint32_t>(Stream()[i].size()),
                      i == 0);
      sink->OnEvent(2, round);
    }
  });
  for (int i = 0; i < 30; ++i) {
    QApplication::processEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  delete widget;  // the sink keeps drawing for a while
  for (int i = 0; i < 10; ++i) {
    QApplication::processEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  stop = true;
  media.join();
  // Stopping the stream releases the lens-0 decoder even though its window is gone.
  sink->OnStreamStop(CODEC_H264);
  QApplication::processEvents();
  EXPECT_FALSE(sink->HasDecoder(0));
}

}  // namespace
