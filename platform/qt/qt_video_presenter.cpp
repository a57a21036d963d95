#include "platform/qt/qt_video_presenter.h"

#include <QMetaObject>
#include <vector>

#include "base/clock.h"
#include "base/log.h"
#include "platform/qt/qt_video_render.h"
#include "platform/qt/video_widget.h"

namespace {
std::atomic<QtVideoPresenter*> g_presenter{nullptr};
// How often the picture counters go to the log (benchmarks count dropped
// pictures from them).
constexpr int64_t kCountLogIntervalMs = 2000;

}  // namespace

void CreateQtVideoPresenter() {
  if (g_presenter.load() == nullptr) g_presenter.store(new QtVideoPresenter);
}

QtVideoPresenter* QtVideoPresenter::Instance() { return g_presenter.load(); }

void QtVideoPresenter::MarkPending(CQtVideoRender* renderer, bool fresh) {
  if (fresh) ++marked_;
  {
    std::lock_guard<std::mutex> lock(lock_);
    pending_.insert(renderer);
  }
  if (!wake_posted_.exchange(true))
    QMetaObject::invokeMethod(
        this, [this] { Flush(); }, Qt::QueuedConnection);
}

void QtVideoPresenter::Forget(CQtVideoRender* renderer) {
  std::lock_guard<std::mutex> lock(lock_);
  pending_.erase(renderer);
}

void QtVideoPresenter::WidgetPainted() {
  {
    std::lock_guard<std::mutex> lock(lock_);
    if (pending_.empty()) return;
  }
  if (!wake_posted_.exchange(true))
    QMetaObject::invokeMethod(
        this, [this] { Flush(); }, Qt::QueuedConnection);
}

void QtVideoPresenter::Flush() {
  // Cleared first: a mark arriving from here on posts a new flush.
  wake_posted_ = false;
  struct Handoff {
    std::shared_ptr<QtVideoWindow> window;
    PresentedPicture picture;
  };
  std::vector<Handoff> handoffs;
  {
    std::lock_guard<std::mutex> lock(lock_);
    handoffs.reserve(pending_.size());
    // Every renderer in the set is alive: each leaves it before it is
    // destroyed. Alive is cleared by the widget's destructor, on this thread.
    for (auto it = pending_.begin(); it != pending_.end();) {
      CQtVideoRender* r = *it;
      const std::shared_ptr<QtVideoWindow>& window = r->QtWindow();
      if (!window->IsAlive()) {
        it = pending_.erase(it);
        continue;
      }
      // Its last picture is not on screen yet: its paint asks again.
      if (window->Widget()->AwaitingPaint()) {
        ++it;
        continue;
      }
      CSurfaceRender::ReadyPicture ready;
      if (r->TakeReady(&ready))
        handoffs.push_back(
            {window, {std::move(ready.surface), r->Geometry(), ready.ordinal, true}});
      else  // a zoom or a redraw: the newest picture with the renderer's rectangles
        handoffs.push_back({window, {r->Surface(), r->Geometry(), r->Converted(), false}});
      it = r->HasReady() ? std::next(it) : pending_.erase(it);
    }
  }
  ++flushes_;
  for (Handoff& h : handoffs) {
    if (!h.picture.surface) continue;
    if (h.picture.fresh) ++handed_;
    h.window->Widget()->ShowPicture(std::move(h.picture));
  }
  const int64_t now = MonotonicMs();
  if (now - last_count_log_ms_ >= kCountLogIntervalMs) {
    last_count_log_ms_ = now;
    LogPrint(LOG_MILESTONE, stdout, "QtVideoPresenter::Flush",
             "pictures converted %llu, handed %llu, painted %llu\n",
             static_cast<unsigned long long>(marked_.load()),
             static_cast<unsigned long long>(handed_.load()),
             static_cast<unsigned long long>(VideoWidget::NewPicturesPainted()));
  }
}
