// Qt's side of the frameless window's frame: cursors over the edges and the
// system move or resize that a press starts (see ui/core/frame_hit.h).
#pragma once

#include <QCursor>
#include <QWidget>

#include "ui/core/frame_hit.h"

Qt::Edges FrameEdges(FrameHit hit);
Qt::CursorShape FrameCursor(FrameHit hit);

// Starts moving or resizing `window` for a left press at `hit`; false when
// the press is not for the frame (or the platform cannot do it).
bool BeginFrameDrag(QWidget* window, FrameHit hit);
