#include "platform/qt/qt_video_presenter.h"

#include <QMetaObject>

#include <vector>

#include "app/log.h"
#include "platform/qt/qt_video_render.h"
#include "platform/qt/video_widget.h"

namespace {
std::atomic<QtVideoPresenter*> g_presenter{nullptr};
// How often the picture counters go to the log (benchmarks count dropped
// pictures from them).
constexpr int64_t kCountLogIntervalMs = 2000;

int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
}  // namespace

void CreateQtVideoPresenter() {
  if (g_presenter.load() == nullptr) g_presenter.store(new QtVideoPresenter);
}

QtVideoPresenter* QtVideoPresenter::Instance() { return g_presenter.load(); }

void QtVideoPresenter::MarkPending(CQtVideoRender* renderer) {
  ++marked_;
  {
    std::lock_guard<std::mutex> lock(lock_);
    pending_.insert(renderer);
  }
  if (!wake_posted_.exchange(true))
    QMetaObject::invokeMethod(this, [this] { Flush(); }, Qt::QueuedConnection);
}

void QtVideoPresenter::Forget(CQtVideoRender* renderer) {
  std::lock_guard<std::mutex> lock(lock_);
  pending_.erase(renderer);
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
    // Every renderer in the set is alive: each leaves it before it is destroyed.
    for (CQtVideoRender* r : pending_)
      handoffs.push_back({r->QtWindow(), {r->Surface(), r->Geometry(), r->Converted()}});
    pending_.clear();
  }
  ++flushes_;
  for (Handoff& h : handoffs) {
    // Alive is cleared by the widget's destructor, on this thread.
    if (!h.window->IsAlive() || !h.picture.surface) continue;
    h.window->Widget()->ShowPicture(std::move(h.picture));
    ++handed_;
  }
  const int64_t now = NowMs();
  if (now - last_count_log_ms_ >= kCountLogIntervalMs) {
    last_count_log_ms_ = now;
    LogPrint(LOG_MILESTONE, stdout, "QtVideoPresenter::Flush",
             "pictures converted %llu, handed %llu, painted %llu\n",
             static_cast<unsigned long long>(marked_.load()),
             static_cast<unsigned long long>(handed_.load()),
             static_cast<unsigned long long>(VideoWidget::NewPicturesPainted()));
  }
}
