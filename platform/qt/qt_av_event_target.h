// Render-sink events for Qt windows: an IAvEventTarget that posts an
// AvSinkEvent to a QObject through WindowPost (dropped when it is gone).
#pragma once

#include <QEvent>
#include <QObject>

#include "media/sink/av_event_target.h"

class AvSinkEvent : public QEvent {
 public:
  AvSinkEvent(uint32_t message, int code, intptr_t value)
      : QEvent(EventType()), message(message), code(code), value(value) {}
  // The event type, registered once per process.
  static QEvent::Type EventType();

  const uint32_t message;  // kMsgAvEvent, or the event window's message
  const int code;
  const intptr_t value;
};

// On `receiver`'s thread. The receiver handles AvSinkEvent in event().
AvEventTargetPtr MakeAvEventTarget(QObject* receiver);
