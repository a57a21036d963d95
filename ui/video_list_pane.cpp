/*
 * Keeps tiles::kMaxTiles CVideoWnd children in step with the tiles::TileGrid model. Selection and
 * swaps ask grid_ first, and the widgets follow only when it accepts. A drag grabs the mouse for
 * the pane, tracks the tile under the pointer as the highlighted drop tile, and hands it to the
 * caller's callback on a left release; a right press cancels.
 */
#include "ui/video_list_pane.h"

#include <QMouseEvent>
#include <QPainter>

#include "ui/qt_skin_canvas.h"
#include "ui/video_wnd.h"

const QColor CVideoListPane::kGapColor(33, 41, 66);
const QColor CVideoListPane::kSelectedColor(187, 225, 241);
const QColor CVideoListPane::kDropColor(200, 255, 0);

CVideoListPane::CVideoListPane(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setCursor(Qt::ArrowCursor);
  // Each tile is made once, with its slot as index; layouts only move, show or hide them.
  for (int i = 0; i < tiles::kMaxTiles; ++i) tiles_[i] = new CVideoWnd(this, i);
  Relayout();
}

CVideoListPane::~CVideoListPane() = default;

CVideoWnd* CVideoListPane::Tile(int slot) const {
  return slot >= 0 && slot < tiles::kMaxTiles ? tiles_[slot] : nullptr;
}

ITile* CVideoListPane::TileAt(int slot) const { return Tile(slot); }

CVideoWnd* CVideoListPane::GetSelectedTile() const { return Tile(grid_.selected()); }

ITile* CVideoListPane::SelectedTile() const { return GetSelectedTile(); }

CVideoWnd* CVideoListPane::FindFreeTile() const {
  // Only the slots of the current layout are searched, so a hidden tile is never returned.
  for (int i = 0; i < grid_.count(); ++i)
    if (!tiles_[i]->Device()) return tiles_[i];
  return nullptr;
}

void CVideoListPane::SetLayout(int rows, int cols) {
  const bool moved = grid_.SetLayout(rows, cols);
  Relayout();
  // Relayout runs first so the tile is placed before listeners hear that the selection moved.
  if (moved) emit tileSelected(GetSelectedTile());
}

void CVideoListPane::Relayout() {
  // Updates stay off while tiles move, so the pane repaints once after all geometries are set.
  setUpdatesEnabled(false);
  const auto rects = tiles::LayoutTiles(width(), height(), grid_.rows(), grid_.cols());
  for (int i = 0; i < tiles::kMaxTiles; ++i) {
    CVideoWnd* t = tiles_[i];
    // A full-screen tile is a top-level window; LeaveFullScreen restores its rectangle, not this
    // loop.
    if (t->IsFullScreen()) continue;
    if (i < static_cast<int>(rects.size())) {
      t->setGeometry(ToQRect(rects[i]));
      t->show();
    } else {
      t->hide();
    }
  }
  setUpdatesEnabled(true);
  update();
}

void CVideoListPane::SelectTile(int index) {
  if (!grid_.Select(index)) return;
  update();
  emit tileSelected(GetSelectedTile());
}

void CVideoListPane::SwapTiles(int a, int b) {
  if (CVideoWnd* t = Tile(a)) t->SetDropHighlight(false);
  if (CVideoWnd* t = Tile(b)) t->SetDropHighlight(false);
  // When the grid refuses the swap, only the cleared highlights are repainted.
  if (!grid_.Swap(a, b)) {
    update();
    return;
  }
  // Widgets trade slots, indexes and rectangles, so each appears where the other was without a
  // relayout.
  std::swap(tiles_[a], tiles_[b]);
  tiles_[a]->set_index(a);
  tiles_[b]->set_index(b);
  const QRect ra = tiles_[b]->geometry();
  tiles_[b]->setGeometry(tiles_[a]->geometry());
  tiles_[a]->setGeometry(ra);
  update();
}

void CVideoListPane::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  Relayout();
}

void CVideoListPane::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), kGapColor);
  p.setBrush(Qt::NoBrush);
  auto frame = [&](CVideoWnd* t, const QColor& c) {
    if (!t || !t->isVisible() || t->IsFullScreen()) return;
    p.setPen(c);
    // One pixel around the tile (drawRect covers width + 1 pixels).
    p.drawRect(t->geometry().adjusted(-1, -1, 0, 0));
  };
  frame(GetSelectedTile(), kSelectedColor);
  if (drop_tile_) frame(drop_tile_, kDropColor);
}

void CVideoListPane::BeginDrag(DropCallback on_drop) {
  on_drop_ = std::move(on_drop);
  drag_active_ = true;
  drop_tile_ = nullptr;
  // While grabbed, all mouse events go to the pane even over tiles, so its own handlers drive the
  // drag.
  grabMouse(Qt::SizeAllCursor);
}

void CVideoListPane::SetDropTile(CVideoWnd* tile) {
  if (drop_tile_ == tile) return;
  if (drop_tile_) drop_tile_->SetDropHighlight(false);
  drop_tile_ = tile;
  if (drop_tile_) drop_tile_->SetDropHighlight(true);
  update();
}

void CVideoListPane::DragMoveTo(const QPoint& global) {
  if (!drag_active_) return;
  const QPoint local = mapFromGlobal(global);
  if (!rect().contains(local)) {
    SetDropTile(nullptr);
    return;
  }
  if (drop_tile_ && drop_tile_->geometry().contains(local)) return;
  CVideoWnd* hit = nullptr;
  for (int i = 0; i < grid_.count(); ++i)
    if (tiles_[i]->isVisible() && tiles_[i]->geometry().contains(local)) {
      hit = tiles_[i];
      break;
    }
  SetDropTile(hit);
}

void CVideoListPane::DragRelease() {
  if (!drag_active_) return;
  releaseMouse();
  drag_active_ = false;
  CVideoWnd* target = drop_tile_;
  // Callback and state are cleared before the callback runs, so it sees the pane idle; it never
  // runs without a target.
  DropCallback cb = std::move(on_drop_);
  on_drop_ = nullptr;
  SetDropTile(nullptr);
  if (target && cb) cb(target);
  update();
}

void CVideoListPane::DragCancel() {
  if (!drag_active_) return;
  releaseMouse();
  drag_active_ = false;
  on_drop_ = nullptr;
  SetDropTile(nullptr);
}

void CVideoListPane::mouseMoveEvent(QMouseEvent* e) {
  if (drag_active_)
    DragMoveTo(e->globalPosition().toPoint());
  else
    QWidget::mouseMoveEvent(e);
}

void CVideoListPane::mouseReleaseEvent(QMouseEvent* e) {
  if (drag_active_ && e->button() == Qt::LeftButton)
    DragRelease();
  else
    QWidget::mouseReleaseEvent(e);
}

void CVideoListPane::mousePressEvent(QMouseEvent* e) {
  if (drag_active_ && e->button() == Qt::RightButton)
    DragCancel();
  else
    QWidget::mousePressEvent(e);
}
