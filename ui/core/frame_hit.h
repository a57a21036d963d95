// The frameless main window's own frame: which part of the window a point
// is in, so the window can be moved by its title band and resized by its
// edges and corners.
#pragma once

#include "ui/core/geometry.h"

enum class FrameHit {
  kDefault,  // the window's own area, handled like any client point
  kClient,   // a skin button inside the title band
  kCaption,  // the title band: drags the window
  kLeft,
  kRight,
  kTop,
  kTopLeft,
  kTopRight,
  kBottom,
  kBottomLeft,
  kBottomRight,
};

namespace frame {

constexpr int kBorder = 4;          // thickness of the resizing edges
constexpr int kCaptionBottom = 32;  // the title band is above this line
constexpr int kGrip = 16;           // size of the bottom-right resizing grip

// The part of a w x h client area that `p` (client coordinates) is in;
// `over_button` tells whether a skin button lies under the point.
FrameHit HitTest(SkinPoint p, int w, int h, bool over_button);

// What a left press there does.
enum class Action { kNone, kMove, kResize };
Action ActionFor(FrameHit hit, bool maximized);

}  // namespace frame
