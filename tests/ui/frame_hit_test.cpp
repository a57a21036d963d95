// The frameless window's regions in a 1000 x 700 client area.
#include "ui/core/frame_hit.h"

#include <gtest/gtest.h>

#include "ui/frame_drag.h"

namespace {

struct HitCase {
  SkinPoint p;
  bool over_button;
  FrameHit expected;
};

// The table pins each band by its boundary pixels. Corners and side edges are 5 pixels wide (x
// 0..4 and 996..999). The top edge takes rows 0..4 and the caption rows 5..31. The bottom edge
// starts at row 696, and the bottom-right grip covers x 985 and up with y 685 and up. A button
// under the point turns caption rows into client, but the top edge still wins.
TEST(FrameHitTest, Regions) {
  const HitCase cases[] = {
      {{0, 0}, false, FrameHit::kTopLeft},
      {{4, 4}, false, FrameHit::kTopLeft},
      {{5, 4}, false, FrameHit::kTop},
      {{500, 2}, true, FrameHit::kTop},  // the top edge wins over a button
      {{995, 3}, false, FrameHit::kTop},
      {{996, 3}, false, FrameHit::kTopRight},
      {{500, 5}, false, FrameHit::kCaption},
      {{500, 31}, false, FrameHit::kCaption},
      {{500, 20}, true, FrameHit::kClient},
      {{0, 20}, false, FrameHit::kCaption},  // no side edges in the title band
      {{500, 32}, false, FrameHit::kDefault},
      {{4, 300}, false, FrameHit::kLeft},
      {{5, 300}, false, FrameHit::kDefault},
      {{996, 300}, false, FrameHit::kRight},
      {{995, 300}, false, FrameHit::kDefault},
      {{985, 685}, false, FrameHit::kBottomRight},
      {{984, 685}, false, FrameHit::kDefault},
      {{985, 684}, false, FrameHit::kDefault},
      {{999, 699}, false, FrameHit::kBottomRight},
      {{500, 696}, false, FrameHit::kBottom},
      {{500, 695}, false, FrameHit::kDefault},
      {{3, 696}, false, FrameHit::kBottomLeft},
      {{4, 696}, false, FrameHit::kBottom},
      {{990, 40}, false, FrameHit::kDefault},
  };
  // Streaming the point makes a failing row name its coordinates; the expectation alone would not
  // show which row of the table broke.
  for (const auto& c : cases)
    EXPECT_EQ(frame::HitTest(c.p, 1000, 700, c.over_button), c.expected)
        << "(" << c.p.x << ", " << c.p.y << ")";
}

// In these checks the second argument of ActionFor matters only for the resize region: the caption
// moves the window either way, while the bottom-right grip resizes only when it is false.
TEST(FrameHitTest, Actions) {
  using frame::Action;
  EXPECT_EQ(frame::ActionFor(FrameHit::kCaption, false), Action::kMove);
  EXPECT_EQ(frame::ActionFor(FrameHit::kCaption, true), Action::kMove);
  EXPECT_EQ(frame::ActionFor(FrameHit::kBottomRight, false), Action::kResize);
  EXPECT_EQ(frame::ActionFor(FrameHit::kBottomRight, true), Action::kNone);
  EXPECT_EQ(frame::ActionFor(FrameHit::kClient, false), Action::kNone);
  EXPECT_EQ(frame::ActionFor(FrameHit::kDefault, false), Action::kNone);
}

// Corner regions map to the two Qt edges they join, side regions to one and the caption to none.
// The diagonal cursor follows the corner: SizeFDiag for bottom-right and SizeBDiag for top-right.
TEST(FrameHitTest, QtEdgesAndCursors) {
  EXPECT_EQ(FrameEdges(FrameHit::kTopLeft), Qt::TopEdge | Qt::LeftEdge);
  EXPECT_EQ(FrameEdges(FrameHit::kBottom), Qt::Edges(Qt::BottomEdge));
  EXPECT_EQ(FrameEdges(FrameHit::kCaption), Qt::Edges());
  EXPECT_EQ(FrameCursor(FrameHit::kBottomRight), Qt::SizeFDiagCursor);
  EXPECT_EQ(FrameCursor(FrameHit::kTopRight), Qt::SizeBDiagCursor);
  EXPECT_EQ(FrameCursor(FrameHit::kLeft), Qt::SizeHorCursor);
  EXPECT_EQ(FrameCursor(FrameHit::kCaption), Qt::ArrowCursor);
  // Without a window there is nothing to drag, so BeginFrameDrag reports that no drag started.
  EXPECT_FALSE(BeginFrameDrag(nullptr, FrameHit::kCaption));
}

}  // namespace
