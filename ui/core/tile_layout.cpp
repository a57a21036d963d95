/*
 * The tile pane's arithmetic: split counts that cycle 1, 2, 3, the pixel rectangles of a rows x
 * columns layout, hit testing, the drag threshold and the picture-in-picture placement. TileGrid
 * keeps a permutation of the nine tiles over the slots, together with the layout and the selected
 * slot. SetLayout pulls the selection back inside the new layout, and Swap makes the selection
 * follow its tile.
 */
#include "ui/core/tile_layout.h"

#include <cstdlib>
#include <utility>

namespace tiles {

int ClampSplit(int n) { return n < 1 ? 1 : n > 3 ? 3 : n; }

// Out-of-range input is clamped first: 3 gives 3 % 3 + 1 = 1, and 0 is clamped to 1, which gives
// 2.
int NextSplit(int n) { return ClampSplit(n) % 3 + 1; }

int TileCount(int rows, int cols) {
  if (rows <= 0 || cols <= 0) return 0;
  const int n = rows * cols;
  return n > kMaxTiles ? kMaxTiles : n;
}

std::vector<SkinRect> LayoutTiles(int w, int h, int rows, int cols) {
  std::vector<SkinRect> out;
  const int count = TileCount(rows, cols);
  if (count == 0) return out;
  // Each row takes an equal share of what is left, so the rounding lands in
  // the last row and column.
  int y = 1;
  for (int i = 0; i < rows; ++i) {
    // Example with h = 101 and 3 rows: 100/3 = 33 at y 1, 67/2 = 33 at y 34, then 34/1 = 34 at y
    // 67, so the last row takes the extra pixel.
    const int rh = (h - y) / (rows - i);
    int x = 1;
    for (int j = 0; j < cols; ++j) {
      const int cw = (w - x) / (cols - j);
      // Rectangles are inclusive. A layout larger than nine tiles (4 x 4) keeps only the first
      // nine in row order.
      if (static_cast<int>(out.size()) < count) out.push_back({x, y, x + cw - 1, y + rh - 1});
      x += cw;
    }
    y += rh;
  }
  return out;
}

SkinRect FrameRect(const SkinRect& t) { return {t.left - 1, t.top - 1, t.right + 1, t.bottom + 1}; }

int SelectionAfterLayout(int selected, int count) {
  if (count <= 0) return selected;
  return selected >= 0 && selected < count ? selected : count - 1;
}

// The test is asymmetric: horizontally more than 4 pixels, vertically 5 or more.
bool DragStarts(int dx, int dy) { return std::abs(dx) > kDragMaxDx || std::abs(dy) >= kDragMinDy; }

int TileAt(const std::vector<SkinRect>& rects, SkinPoint p) {
  for (size_t i = 0; i < rects.size(); ++i)
    if (rects[i].Contains(p)) return static_cast<int>(i);
  return -1;
}

// Example with cy = 300: t = 100, and w = 90 * 16 / 9 + 10 = 170, so the window is {0, 200, 170,
// 300}. The 10 is the frame on both sides, kept out of the 16:9 part.
SkinRect PipRect(int cy) {
  const int t = cy / 3;
  const int w = (t - 10) * 16 / 9 + 10;
  return {0, cy - t, w, cy};
}

SkinRect PipPictureRect(int w, int h) {
  SkinRect r{kPipFrame, kPipFrame, w - kPipFrame, h - kPipFrame};
  // A window too small to hold the frame on both sides gets an all-zero picture rectangle.
  if (r.IsEmpty()) r = {0, 0, 0, 0};
  return r;
}

TileGrid::TileGrid() {
  // Tile i starts in slot i.
  for (int i = 0; i < kMaxTiles; ++i) order_[i] = i;
}

bool TileGrid::SetLayout(int rows, int cols) {
  rows_ = rows;
  cols_ = cols;
  // rows and cols are stored unchecked. A count of 0 leaves the selection as it was.
  const int next = SelectionAfterLayout(selected_, count());
  const bool changed = next != selected_;
  selected_ = next;
  return changed;
}

bool TileGrid::Select(int slot) {
  if (slot < 0 || slot >= count()) return false;
  selected_ = slot;
  return true;
}

bool TileGrid::Swap(int a, int b) {
  // The range is all nine slots, not the current layout, so tiles that are not shown can be
  // swapped too.
  if (a < 0 || b < 0 || a >= kMaxTiles || b >= kMaxTiles || a == b) return false;
  std::swap(order_[a], order_[b]);
  if (selected_ == a)
    selected_ = b;
  else if (selected_ == b)
    selected_ = a;
  return true;
}

int TileGrid::TileInSlot(int slot) const {
  return slot >= 0 && slot < kMaxTiles ? order_[slot] : -1;
}

int TileGrid::SlotOfTile(int tile) const {
  for (int i = 0; i < kMaxTiles; ++i)
    if (order_[i] == tile) return i;
  return -1;
}

}  // namespace tiles
