/*
 * Sorts a client point into a frame region, then maps that region to what a left press does.
 */
#include "ui/core/frame_hit.h"

namespace frame {

FrameHit HitTest(SkinPoint p, int w, int h, bool over_button) {
  // The top edge is tested first, so the top border resizes even though it lies above the title
  // band's bottom line.
  if (p.y <= kBorder) {
    if (p.x <= kBorder) return FrameHit::kTopLeft;
    if (p.x >= w - kBorder) return FrameHit::kTopRight;
    return FrameHit::kTop;
  }
  if (p.y < kCaptionBottom) return over_button ? FrameHit::kClient : FrameHit::kCaption;
  // The grip square is tested before the bottom and right edges, so all of it resizes diagonally.
  if (p.x > w - kGrip && p.y > h - kGrip) return FrameHit::kBottomRight;
  if (p.y >= h - kBorder) return p.x < kBorder ? FrameHit::kBottomLeft : FrameHit::kBottom;
  if (p.x <= kBorder) return FrameHit::kLeft;
  if (p.x >= w - kBorder) return FrameHit::kRight;
  return FrameHit::kDefault;
}

// A maximised window fills its screen: it is not resized by its edges.
Action ActionFor(FrameHit hit, bool maximized) {
  switch (hit) {
    case FrameHit::kDefault:
    case FrameHit::kClient:
      return Action::kNone;
    case FrameHit::kCaption:
      return Action::kMove;
    default:
      return maximized ? Action::kNone : Action::kResize;
  }
}

}  // namespace frame
