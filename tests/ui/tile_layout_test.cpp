// The tile grid's arithmetic: layouts, selection after a layout change, drag
// thresholds, swapping, the picture-in-picture window's place.
#include "ui/core/tile_layout.h"

#include <gtest/gtest.h>

using namespace tiles;

// The expected rects split 801 at 400 and 601 at 300 and keep a one-pixel gap at each cell's left
// and top, so every tile is 400 - 1 = 399 wide and 300 - 1 = 299 tall.
TEST(TileLayout, TwoByTwoIn801x601) {
  const auto r = LayoutTiles(801, 601, 2, 2);
  ASSERT_EQ(r.size(), 4u);
  const SkinRect expect[] = {
      {1, 1, 400, 300}, {401, 1, 800, 300}, {1, 301, 400, 600}, {401, 301, 800, 600}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(r[i], expect[i]) << i;
    EXPECT_EQ(r[i].Width(), 399);
    EXPECT_EQ(r[i].Height(), 299);
  }
}

TEST(TileLayout, OneByOneFillsThePaneInsideTheGap) {
  const auto r = LayoutTiles(801, 601, 1, 1);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0], (SkinRect{1, 1, 800, 600}));
  // FrameRect adds one pixel on every side, so the lone tile's frame covers the whole 801x601 pane
  // from 0,0.
  EXPECT_EQ(FrameRect(r[0]), (SkinRect{0, 0, 801, 601}));
}

TEST(TileLayout, CountsAreBoundedByTheNineTiles) {
  EXPECT_EQ(TileCount(1, 1), 1);
  EXPECT_EQ(TileCount(2, 2), 4);
  EXPECT_EQ(TileCount(3, 3), 9);
  // Layouts larger than 3x3 are capped at nine tiles, and a zero row or column count gives no
  // tiles.
  EXPECT_EQ(TileCount(4, 4), 9);
  EXPECT_EQ(TileCount(0, 2), 0);
  EXPECT_EQ(LayoutTiles(900, 900, 4, 4).size(), 9u);
  EXPECT_TRUE(LayoutTiles(900, 900, 0, 0).empty());
}

TEST(TileLayout, SmallestWindowStillGivesTilesOfSize) {
  // The grid of an 800x600 window is about 700 x 500.
  for (const auto& t : LayoutTiles(700, 500, 2, 2)) {
    EXPECT_GT(t.Width(), 300);
    EXPECT_GT(t.Height(), 200);
  }
}

TEST(TileGrid, SelectingTileThreeThenOneByOneSelectsTileZero) {
  TileGrid g;
  // A fresh grid reports false for 2x2; going to 1x1 while tile 3 is selected reports true and
  // moves the selection to tile 0.
  ASSERT_TRUE(g.SetLayout(2, 2) == false);
  ASSERT_TRUE(g.Select(3));
  EXPECT_TRUE(g.SetLayout(1, 1));
  EXPECT_EQ(g.selected(), 0);
}

TEST(TileGrid, SelectionKeptWhileShownAndRefusedOutside) {
  TileGrid g;
  g.Select(1);
  EXPECT_FALSE(g.SetLayout(2, 2));
  EXPECT_EQ(g.selected(), 1);
  g.SetLayout(1, 1);
  // In a one-tile layout slot 1 is not shown, so Select refuses it and the selection stays on 0.
  EXPECT_FALSE(g.Select(1));
  EXPECT_EQ(g.selected(), 0);
}

TEST(TileDrag, Thresholds) {
  struct Case {
    int dx, dy;
    bool starts;
  } cases[] = {{4, 0, false}, {-4, 0, false}, {5, 0, true},  {-5, 0, true}, {0, 4, false},
               {0, 5, true},  {0, -5, true},  {4, 4, false}, {0, 0, false}};
  // Each axis is tested on its own: 5 pixels either way starts a drag, 4 does not, and 4,4 does
  // not even though its diagonal is about 5.7.
  for (const auto& c : cases) EXPECT_EQ(DragStarts(c.dx, c.dy), c.starts) << c.dx << "," << c.dy;
}

TEST(TileGrid, SwapMovesTilesAndTheSelectionFollows) {
  TileGrid g;
  g.Select(0);
  ASSERT_TRUE(g.Swap(0, 3));
  EXPECT_EQ(g.TileInSlot(0), 3);
  EXPECT_EQ(g.TileInSlot(3), 0);
  EXPECT_EQ(g.SlotOfTile(0), 3);
  EXPECT_EQ(g.selected(), 3);  // the selected tile moved to slot 3
  ASSERT_TRUE(g.Swap(1, 2));
  EXPECT_EQ(g.selected(), 3);  // others' swaps leave it
  // Swapping a slot with itself, a negative slot and slot 9, past the nine slots 0 to 8, are all
  // refused.
  EXPECT_FALSE(g.Swap(2, 2));
  EXPECT_FALSE(g.Swap(-1, 2));
  EXPECT_FALSE(g.Swap(0, 9));
}

TEST(TileGrid, DropTargetIsTheFirstTileUnderTheCursor) {
  const auto r = LayoutTiles(801, 601, 2, 2);
  // TileAt returns the first rect containing the point, else -1; tile 0's right is 400 and x 400
  // is already outside it, so the right edge is exclusive.
  EXPECT_EQ(TileAt(r, {10, 10}), 0);
  EXPECT_EQ(TileAt(r, {500, 400}), 3);
  EXPECT_EQ(TileAt(r, {400, 10}), -1);  // the gap
  EXPECT_EQ(TileAt(r, {900, 10}), -1);  // outside the pane
}

TEST(PipLayout, LowerLeftThirdAt16By9) {
  // cy 600: t 200, width (190 * 16 / 9) + 10 = 347.
  EXPECT_EQ(PipRect(600), (SkinRect{0, 400, 347, 600}));
  // With cy 299 the third is 99 after integer division, so the top is 200 and the width (89 * 16 /
  // 9) + 10 truncates to 158 + 10 = 168.
  EXPECT_EQ(PipRect(299), (SkinRect{0, 200, 168, 299}));
  // The picture sits 5 pixels inside the window on each side, so 347x200 gives 5..342 by 5..195,
  // and an 8x8 window leaves nothing.
  EXPECT_EQ(PipPictureRect(347, 200), (SkinRect{5, 5, 342, 195}));
  EXPECT_TRUE(PipPictureRect(8, 8).IsEmpty());
}
