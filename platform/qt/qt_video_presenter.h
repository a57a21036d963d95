// QtVideoPresenter: the one presenter of the process (GUI thread). Renderers
// mark themselves pending after each conversion; the first mark posts one
// queued call (later marks only join the set), which hands each pending
// renderer's oldest waiting picture to its widget and asks it to repaint. Qt
// folds those repaints into one paint pass per display frame.
//
// A widget gets its next picture only after it painted the one before: a
// renderer with more pictures waiting, or whose widget has not painted yet,
// stays pending, and the widget's paint asks for the next flush. So no
// picture is replaced unseen while the GUI thread is only briefly late.
//
// Locks: lock_ guards pending_. Taken by media threads only to mark or forget
// (never while holding a surface or geometry lock); the GUI thread takes the
// renderers' geometry and surface pointer locks inside it, never the reverse.
#pragma once

#include <QObject>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <unordered_set>

class CQtVideoRender;

class QtVideoPresenter : public QObject {
 public:
  // Created by InstallQtVideo on the GUI thread; lives as long as the process.
  static QtVideoPresenter* Instance();

  // Any thread. `renderer` has a new picture (`fresh`) or a new zoom to show.
  void MarkPending(CQtVideoRender* renderer, bool fresh);
  // Any thread. After it returns, the presenter no longer touches `renderer`.
  void Forget(CQtVideoRender* renderer);
  // GUI thread. A widget painted the picture it was handed: renderers still
  // pending get their turn.
  void WidgetPainted();

  // Counters for tests and benchmarks.
  uint64_t Flushes() const { return flushes_.load(); }
  uint64_t PicturesHanded() const { return handed_.load(); }
  uint64_t PicturesMarked() const { return marked_.load(); }

 private:
  friend void CreateQtVideoPresenter();
  QtVideoPresenter() = default;
  void Flush();  // GUI thread

  std::mutex lock_;
  std::unordered_set<CQtVideoRender*> pending_;  // guarded by lock_
  std::atomic<bool> wake_posted_{false};
  std::atomic<uint64_t> flushes_{0};
  std::atomic<uint64_t> handed_{0};
  std::atomic<uint64_t> marked_{0};  // MarkPending calls for new pictures
  int64_t last_count_log_ms_ = 0;    // GUI thread only
};

// GUI thread; once.
void CreateQtVideoPresenter();
