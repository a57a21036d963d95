/*
 * Turns a FrameHit on the frameless window into the edges Qt's system resize takes and the
 * matching resize cursor. BeginFrameDrag lets frame::ActionFor decide between move and resize from
 * the hit and the maximized state, then hands that to the window manager through the QWindow.
 */
#include "ui/frame_drag.h"

#include <QWindow>

Qt::Edges FrameEdges(FrameHit hit) {
  switch (hit) {
    case FrameHit::kLeft:
      return Qt::LeftEdge;
    case FrameHit::kRight:
      return Qt::RightEdge;
    case FrameHit::kTop:
      return Qt::TopEdge;
    case FrameHit::kBottom:
      return Qt::BottomEdge;
    case FrameHit::kTopLeft:
      return Qt::TopEdge | Qt::LeftEdge;
    case FrameHit::kTopRight:
      return Qt::TopEdge | Qt::RightEdge;
    case FrameHit::kBottomLeft:
      return Qt::BottomEdge | Qt::LeftEdge;
    case FrameHit::kBottomRight:
      return Qt::BottomEdge | Qt::RightEdge;
    // Any other hit, such as a move area, gives no edges.
    default:
      return {};
  }
}

Qt::CursorShape FrameCursor(FrameHit hit) {
  switch (hit) {
    case FrameHit::kLeft:
    case FrameHit::kRight:
      return Qt::SizeHorCursor;
    case FrameHit::kTop:
    case FrameHit::kBottom:
      return Qt::SizeVerCursor;
    case FrameHit::kTopLeft:
    case FrameHit::kBottomRight:
      return Qt::SizeFDiagCursor;
    case FrameHit::kTopRight:
    case FrameHit::kBottomLeft:
      return Qt::SizeBDiagCursor;
    default:
      return Qt::ArrowCursor;
  }
}

bool BeginFrameDrag(QWidget* window, FrameHit hit) {
  QWindow* handle = window ? window->windowHandle() : nullptr;
  // A widget with no native window yet cannot start a system move or resize.
  if (!handle) return false;
  switch (frame::ActionFor(hit, window->isMaximized())) {
    case frame::Action::kMove:
      return handle->startSystemMove();
    case frame::Action::kResize:
      return handle->startSystemResize(FrameEdges(hit));
    case frame::Action::kNone:
      return false;
  }
  // Reached only for a value outside the Action enum.
  return false;
}
