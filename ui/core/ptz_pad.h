// The pan-tilt pad: which arrow a point on the pad presses, and the
// direction number the camera's pan-tilt command takes for it.
#pragma once

#include "ui/core/geometry.h"

enum class PadDirection : int { kNone = -1, kLeft = 0, kRight = 1, kUp = 2, kDown = 3 };

// The direction for `p` (client coordinates) on a pad at `pad`: the larger of
// the offsets from the centre wins; on a diagonal the vertical one does.
PadDirection PadDirectionAt(SkinPoint p, const SkinRect& pad);

// The camera's direction number: 3 left, 6 right, 1 up, 2 down, 0 stop (none).
int PtzCommandFor(PadDirection d);

// The look of the pad's picture button that shows the pressed arrow.
inline int PadLookFor(PadDirection d) { return static_cast<int>(d); }
