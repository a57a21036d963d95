#include "platform/qt/qt_video_presenter.h"

#include <QMetaObject>

#include <vector>

#include "platform/qt/qt_video_render.h"
#include "platform/qt/video_widget.h"

namespace {
std::atomic<QtVideoPresenter*> g_presenter{nullptr};
}  // namespace

void CreateQtVideoPresenter() {
  if (g_presenter.load() == nullptr) g_presenter.store(new QtVideoPresenter);
}

QtVideoPresenter* QtVideoPresenter::Instance() { return g_presenter.load(); }

void QtVideoPresenter::MarkPending(CQtVideoRender* renderer) {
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
      handoffs.push_back({r->QtWindow(), {r->Surface(), r->Geometry()}});
    pending_.clear();
  }
  ++flushes_;
  for (Handoff& h : handoffs) {
    // Alive is cleared by the widget's destructor, on this thread.
    if (!h.window->IsAlive() || !h.picture.surface) continue;
    h.window->Widget()->ShowPicture(std::move(h.picture));
    ++handed_;
  }
}
