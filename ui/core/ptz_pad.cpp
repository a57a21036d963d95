/*
 * Turns a point on the pan-tilt pad into an arrow by comparing its offsets from the pad's centre,
 * then maps the arrow to the camera's direction number.
 */
#include "ui/core/ptz_pad.h"

#include <cstdlib>

PadDirection PadDirectionAt(SkinPoint p, const SkinRect& pad) {
  if (!pad.Contains(p)) return PadDirection::kNone;
  // Example: a pad from 0 to 100 has its centre at 50. The point (80, 60) gives dx 30 and dy 10,
  // so the arrow is right.
  const int cx = pad.left + (pad.right - pad.left) / 2;
  const int cy = pad.top + (pad.bottom - pad.top) / 2;
  const int dx = p.x - cx;
  const int dy = p.y - cy;
  // The comparison is strict, so equal offsets choose up or down. The centre point itself reads as
  // down.
  if (std::abs(dy) < std::abs(dx)) return dx >= 0 ? PadDirection::kRight : PadDirection::kLeft;
  return dy >= 0 ? PadDirection::kDown : PadDirection::kUp;
}

int PtzCommandFor(PadDirection d) {
  switch (d) {
    case PadDirection::kLeft:
      return 3;
    case PadDirection::kRight:
      return 6;
    case PadDirection::kUp:
      return 1;
    case PadDirection::kDown:
      return 2;
    default:
      return 0;
  }
}
