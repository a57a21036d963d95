/*
 * Pads the text extent into a tip rectangle and shifts it left or up to keep it inside the screen.
 */
#include "ui/core/tooltip_place.h"

namespace tooltip {

SkinRect PlaceTip(SkinPoint at, int text_w, int text_h, const SkinRect& screen) {
  const int w = text_w + kExtraWidth;
  const int h = text_h + kExtraHeight;
  int x = at.x;
  int y = at.y;
  if (x + w > screen.right) x = screen.right - w;
  if (y + h + kBelowCursor > screen.bottom)
    y = screen.bottom - h;
  else
    y += kBelowCursor;
  return {x, y, x + w, y + h};
}

}  // namespace tooltip
