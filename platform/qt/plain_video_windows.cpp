/*
 * Gives tools video windows without Qt types: CreatePlainVideoWindows makes the QApplication once
 * and installs the video path, AddWindow shows VideoWidgets whose handles feed render sinks, and
 * Run drives a nested event loop ticking once a second.
 */
#include "platform/qt/plain_video_windows.h"

#include <QApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QTimer>
#include <cstdlib>
#include <vector>

#include "platform/qt/qt_video.h"
#include "platform/qt/video_widget.h"

namespace {

class QtPlainVideoWindows : public PlainVideoWindows {
 public:
  ~QtPlainVideoWindows() override {
    for (VideoWidget* w : windows_) delete w;
  }

  WindowHandle AddWindow(const std::string& title, int width, int height) override {
    auto* w = new VideoWidget;
    // Closing only hides the widget, so Run sees it invisible and the destructor still owns and
    // deletes it.
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    w->setWindowTitle(QString::fromStdString(title));
    w->resize(width, height);
    // Placed by index using the new window's width: a third 320-wide window lands at x = 2 * 328 =
    // 656.
    w->move(static_cast<int>(windows_.size()) * (width + 8), 0);  // side by side
    w->show();
    windows_.push_back(w);
    return w->Handle();
  }

  void Run(int seconds, const std::function<bool(int)>& each_second) override {
    QEventLoop loop;
    QTimer tick;
    int second = 0;
    QObject::connect(&tick, &QTimer::timeout, [&] {
      ++second;
      bool any_visible = false;
      for (VideoWidget* w : windows_) any_visible |= w->isVisible();
      // each_second runs on every tick before the limits are checked; with seconds = 3 it gets 1,
      // 2, 3 and the loop quits after the third.
      if (!each_second(second) || second >= seconds || !any_visible) loop.quit();
    });
    tick.start(1000);
    loop.exec();
  }

 private:
  std::vector<VideoWidget*> windows_;
};

}  // namespace

std::unique_ptr<PlainVideoWindows> CreatePlainVideoWindows(std::string* error) {
  if (!QApplication::instance()) {
    const char* platform = getenv("QT_QPA_PLATFORM");
    if ((!platform || !*platform) && !getenv("DISPLAY") && !getenv("WAYLAND_DISPLAY")) {
      *error = "no display (set DISPLAY, or run under Xvfb)";
      return nullptr;
    }
    // Static because QApplication keeps references to argc and argv for its whole life.
    static int argc = 1;
    static char name[] = "zorvix-cli";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);  // lives until the process ends
  }
  InstallQtVideo();
  return std::make_unique<QtPlainVideoWindows>();
}
