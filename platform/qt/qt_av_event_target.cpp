/*
 * Turns render-sink events into custom Qt events posted to a receiver through WindowPost, with one
 * process-wide event type.
 */
#include "platform/qt/qt_av_event_target.h"

#include "platform/qt/window_post.h"

QEvent::Type AvSinkEvent::EventType() {
  // A function-local static, so registerEventType runs once and concurrent first callers wait for
  // it.
  static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

namespace {

class QtAvEventTarget : public IAvEventTarget {
 public:
  explicit QtAvEventTarget(QObject* receiver) : post_(WindowPost::For(receiver)) {}
  void PostAvEvent(uint32_t message, int code, intptr_t value) override {
    post_->PostEvent(new AvSinkEvent(message, code, value));
  }

 private:
  const std::shared_ptr<WindowPost> post_;
};

}  // namespace

AvEventTargetPtr MakeAvEventTarget(QObject* receiver) {
  AvSinkEvent::EventType();  // registered on the GUI thread, before any media thread asks
  return std::make_shared<QtAvEventTarget>(receiver);
}
