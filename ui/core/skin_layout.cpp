/*
 * Moves skin items when the client area is resized. ApplyAnchors runs AnchorRect over every button
 * and every static against the size stored by the previous call, then stores the new size, so each
 * call moves items only by the change since the last one. The indexes it returns name the control
 * statics, whose child windows the caller must move itself.
 */
#include "ui/core/skin_layout.h"

namespace skin {

// Right takes precedence over Center, and Bottom over Middle. Example: widening from pw=400 to
// cx=500 gives dx=100; with Left also set only the right edge moves, so the item stretches, and
// without Left both edges move, so it slides. Center keeps the width and sets left to cx/2 + left
// - pw/2, so left 150 at pw 400 becomes 250 at cx 600.
SkinRect AnchorRect(SkinRect r, uint32_t anchors, int cx, int cy, int pw, int ph) {
  if (anchors & kAnchorRight) {
    const int dx = cx - pw;
    r.right += dx;
    if (!(anchors & kAnchorLeft)) r.left += dx;
  } else if (anchors & kAnchorCenter) {
    // The width comes from the window size message as an unsigned 16-bit word.
    const int width = r.Width();
    r.left = static_cast<int>(static_cast<unsigned>(cx) / 2) + r.left - pw / 2;
    r.right = r.left + width;
  }
  if (anchors & kAnchorBottom) {
    const int dy = cy - ph;
    r.bottom += dy;
    if (!(anchors & kAnchorTop)) r.top += dy;
  } else if (anchors & kAnchorMiddle) {
    const int height = r.Height();
    r.top = static_cast<int>(static_cast<unsigned>(cy) / 2) + r.top - ph / 2;
    r.bottom = r.top + height;
  }
  return r;
}

std::vector<int> ApplyAnchors(SkinModel& model, int cx, int cy) {
  const int pw = model.prev_width, ph = model.prev_height;
  for (ButtonItem& b : model.buttons) b.rect = AnchorRect(b.rect, b.anchors, cx, cy, pw, ph);
  std::vector<int> controls;
  for (size_t i = 0; i < model.statics.size(); ++i) {
    StaticItem& s = model.statics[i];
    s.rect = AnchorRect(s.rect, s.flags, cx, cy, pw, ph);
    if (s.kind == kControl) controls.push_back(static_cast<int>(i));
  }
  model.prev_width = cx;
  model.prev_height = cy;
  return controls;
}

}  // namespace skin
