// Where a render sink's events go: a window of the user interface (the
// tile's notify window, the timeline). The platform layer implements it; the
// media code never sees a toolkit.
#pragma once

#include <cstdint>
#include <memory>

// Messages a sink posts (the values the windows know them by).
enum : uint32_t {
  kMsgRunOnUi = 0x401,       // playback position events 7 to 10 to the timeline
  kMsgPictureDrawn = 0x402,  // a renderer drew a picture into the window
  kMsgAvEvent = 0x40B,       // render-sink events to the tile window
};

class IAvEventTarget {
 public:
  virtual ~IAvEventTarget() = default;
  // Delivers (message, code, value) on the window's own thread later; never
  // waits for it. Dropped when the window is gone by then. Any thread.
  virtual void PostAvEvent(uint32_t message, int code, intptr_t value) = 0;
};

using AvEventTargetPtr = std::shared_ptr<IAvEventTarget>;
