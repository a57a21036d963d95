// WindowPost: the one way for media threads to reach a window. A shared,
// thread-safe handle to a QObject that queues calls (or events) to the
// object's thread. A call queued for an object that is destroyed before it
// runs is dropped by Qt with the object's other posted events; a call made
// after the object is gone does nothing.
#pragma once

#include <QEvent>
#include <QObject>
#include <functional>
#include <memory>
#include <mutex>

class WindowPost {
 public:
  // On the receiver's thread. The handle forgets the receiver when it is
  // destroyed (or when Forget is called first).
  static std::shared_ptr<WindowPost> For(QObject* receiver);

  // Any thread. Queues `fn` to run on the receiver's thread; false when the
  // receiver is already gone.
  bool Post(std::function<void()> fn);
  // Any thread. Queues `event` (taking ownership) to the receiver.
  bool PostEvent(QEvent* event);
  // The receiver's thread, at the start of its destructor: from here on
  // nothing more is queued.
  void Forget();

  bool Alive() const;

 private:
  WindowPost() = default;
  mutable std::mutex lock_;
  QObject* receiver_ = nullptr;  // guarded by lock_; null once gone
};
