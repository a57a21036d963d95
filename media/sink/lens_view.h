// LensView: the window one lens is drawn into, as the user interface gives it
// to a render sink.
#pragma once

#include <cstdint>

#include "media/vout/render_geometry.h"
#include "media/vout/video_rect.h"
#include "media/vout/video_window.h"

struct LensView {
  WindowHandle window = nullptr;           // null: the lens is not shown
  uint32_t anchor_flags = kAnchorStretch;  // how the rectangle follows resizes
  VideoRect rect;                          // client coordinates; empty: the whole client area
};
