// QtVideoPresenter: the one presenter of the process (GUI thread). Renderers
// mark themselves pending after each conversion; the first mark posts one
// queued call (later marks only join the set), which hands every pending
// surface to its widget and asks it to repaint. Qt folds those repaints into
// one paint pass per display frame.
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

  // Any thread. `renderer` has a new picture (or zoom) to show.
  void MarkPending(CQtVideoRender* renderer);
  // Any thread. After it returns, the presenter no longer touches `renderer`.
  void Forget(CQtVideoRender* renderer);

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
  std::atomic<uint64_t> marked_{0};  // MarkPending calls: one per converted picture
  int64_t last_count_log_ms_ = 0;    // GUI thread only
};

// GUI thread; once.
void CreateQtVideoPresenter();
