// CVideoListPane: the grid of video tiles (id 3002). It owns nine CVideoWnd
// tiles, lays out the first 1 or 4 of them (any rows x columns up to nine),
// keeps the selection, draws the frames in the one-pixel gaps and runs drags
// that end on a tile (a tile onto another, a camera from the list onto a
// tile). The arithmetic is tiles::TileGrid and LayoutTiles. UI thread only.
#pragma once

#include <QWidget>
#include <array>
#include <functional>

#include "ui/core/tile_host.h"
#include "ui/core/tile_layout.h"

class CVideoWnd;

class CVideoListPane : public QWidget, public ITileGrid {
  Q_OBJECT
 public:
  // Gap 0x422921, selection 0xF1E1BB, drop target 0x00FFC8 (as RGB below).
  static const QColor kGapColor;
  static const QColor kSelectedColor;
  static const QColor kDropColor;

  explicit CVideoListPane(QWidget* parent = nullptr);
  ~CVideoListPane() override;

  void SetLayout(int rows, int cols);
  int rows() const { return grid_.rows(); }
  int cols() const { return grid_.cols(); }
  int GetTileCount() const { return grid_.count(); }
  int selected() const { return grid_.selected(); }
  CVideoWnd* GetSelectedTile() const;
  void SelectTile(int index);
  // The tile in a slot (0..8), null outside.
  CVideoWnd* Tile(int slot) const;
  // First tile of the layout without a device.
  CVideoWnd* FindFreeTile() const;

  // --- ITileGrid ---
  int TileCount() const override { return GetTileCount(); }
  ITile* TileAt(int slot) const override;
  ITile* SelectedTile() const override;
  void SwapTiles(int a, int b) override;

  // Starts a drag that ends on a tile: the mouse is captured by the pane
  // until the left button is released (then `on_drop` runs with the tile
  // under the cursor, or with null outside the tiles) or the right button
  // cancels it.
  using DropCallback = std::function<void(CVideoWnd* target)>;
  void BeginDrag(DropCallback on_drop);
  bool drag_active() const { return drag_active_; }
  CVideoWnd* drop_tile() const { return drop_tile_; }
  bool tile_drag_allowed() const { return tile_drag_allowed_; }

  // Drag tracking with a point in global coordinates (what the mouse events
  // of the captured pane do; tests call them directly).
  void DragMoveTo(const QPoint& global);
  void DragRelease();
  void DragCancel();

 signals:
  // A tile was selected (also when the layout moved the selection).
  void tileSelected(CVideoWnd* tile);

 protected:
  void resizeEvent(QResizeEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;

 private:
  void Relayout();
  void SetDropTile(CVideoWnd* tile);

  tiles::TileGrid grid_;
  std::array<CVideoWnd*, tiles::kMaxTiles> tiles_{};  // by slot; owned as children
  bool tile_drag_allowed_ = true;
  bool drag_active_ = false;
  DropCallback on_drop_;
  CVideoWnd* drop_tile_ = nullptr;
};
