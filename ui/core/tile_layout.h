// The arithmetic of the tile grid: where the tiles of a rows x columns
// layout go, their frames, which tile is selected after a layout change,
// when a press on a tile becomes a drag, and the picture-in-picture window's
// place inside a tile.
#pragma once

#include <vector>

#include "ui/core/geometry.h"

namespace tiles {

constexpr int kMaxTiles = 9;

// The live layouts are n x n tiles with n 1, 2 or 3 ([config] view).
int ClampSplit(int n);
// The layout the split button goes to next: 1, 2, 3, then 1 again.
int NextSplit(int n);
// A press becomes a tile drag once the cursor moved more than this many
// pixels horizontally or at least kDragMinDy vertically.
constexpr int kDragMaxDx = 4;
constexpr int kDragMinDy = 5;
// The red frame of the picture-in-picture window.
constexpr int kPipFrame = 5;

// Tiles a layout shows: rows x columns, at most kMaxTiles; 0 for a layout
// without rows or columns.
int TileCount(int rows, int cols);

// The tiles of a rows x columns layout in a w x h pane, row by row, with a
// one-pixel gap around each (the frames are drawn there).
std::vector<SkinRect> LayoutTiles(int w, int h, int rows, int cols);

// The one-pixel frame around a tile: its rectangle grown by one on each side.
SkinRect FrameRect(const SkinRect& tile);

// The selection after a layout change to `count` tiles: kept while it is
// still shown, else the last tile of the new layout.
int SelectionAfterLayout(int selected, int count);

// Whether a press on a tile at (0, 0) that moved by (dx, dy) starts a drag.
bool DragStarts(int dx, int dy);

// The first of `tiles` that contains `p`, -1 when none.
int TileAt(const std::vector<SkinRect>& tiles, SkinPoint p);

// The picture-in-picture window in a tile whose client height is `cy`: the
// lower left corner, one third of the height, 16:9 inside its frame.
SkinRect PipRect(int cy);

// Where the second lens is drawn inside a w x h picture-in-picture window:
// inside the red frame.
SkinRect PipPictureRect(int w, int h);

// The order of the nine tiles and the selection, as the pane keeps them.
// Slots are places in the grid (0 top left, row by row); each slot holds one
// tile, named by the number it was created with.
class TileGrid {
 public:
  TileGrid();

  // Returns true when the selection changed (it was outside the new layout).
  bool SetLayout(int rows, int cols);
  int rows() const { return rows_; }
  int cols() const { return cols_; }
  int count() const { return TileCount(rows_, cols_); }

  int selected() const { return selected_; }
  // False (and nothing changes) outside the layout.
  bool Select(int slot);

  // Exchanges the tiles of two slots; the selection moves with its tile.
  // False when a slot is out of range or both are the same.
  bool Swap(int a, int b);

  int TileInSlot(int slot) const;  // -1 out of range
  int SlotOfTile(int tile) const;  // -1 when unknown

 private:
  int order_[kMaxTiles];
  int rows_ = 2;
  int cols_ = 2;
  int selected_ = 0;
};

}  // namespace tiles
