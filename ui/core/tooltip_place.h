// Where a tooltip goes: the arithmetic of CToolTipWnd::ShowTip.
#pragma once

#include "ui/core/geometry.h"

namespace tooltip {

// Margins of the tip window around the text extent.
constexpr int kExtraWidth = 4;
constexpr int kExtraHeight = 5;
// Distance below the cursor.
constexpr int kBelowCursor = 20;
// Where the text starts inside the window.
constexpr int kTextInset = 2;

// The tip window's rectangle for text of `text_w` x `text_h` pixels shown at
// `at` (screen coordinates), kept inside `screen`: pushed left from the right
// edge; 20 pixels below the point, or, when that would cross the bottom edge,
// with its lower edge on the bottom edge.
SkinRect PlaceTip(SkinPoint at, int text_w, int text_h, const SkinRect& screen);

}  // namespace tooltip
