#include "platform/qt/window_post.h"

#include <QCoreApplication>
#include <QMetaObject>

std::shared_ptr<WindowPost> WindowPost::For(QObject* receiver) {
  std::shared_ptr<WindowPost> p(new WindowPost);
  p->receiver_ = receiver;
  std::weak_ptr<WindowPost> weak = p;
  // Emitted from ~QObject; Qt then drops every event still queued to it.
  QObject::connect(receiver, &QObject::destroyed, [weak] {
    if (auto self = weak.lock()) self->Forget();
  });
  return p;
}

bool WindowPost::Post(std::function<void()> fn) {
  std::lock_guard<std::mutex> lock(lock_);
  if (receiver_ == nullptr) return false;
  // Holding the lock keeps the receiver from being destroyed meanwhile
  // (Forget, in its destructor, waits for it).
  return QMetaObject::invokeMethod(receiver_, std::move(fn), Qt::QueuedConnection);
}

bool WindowPost::PostEvent(QEvent* event) {
  std::lock_guard<std::mutex> lock(lock_);
  if (receiver_ == nullptr) {
    delete event;
    return false;
  }
  QCoreApplication::postEvent(receiver_, event);
  return true;
}

void WindowPost::Forget() {
  std::lock_guard<std::mutex> lock(lock_);
  receiver_ = nullptr;
}

bool WindowPost::Alive() const {
  std::lock_guard<std::mutex> lock(lock_);
  return receiver_ != nullptr;
}
