/*
 * Checks tooltip::PlaceTip over a table of cursor points on one screen, run as a parameterized
 * suite. Each expected rectangle is left, top, right, bottom. The 100 x 17 window starts 20 pixels
 * below the cursor and is pushed left or up to stay inside. At (100, 1003) it spans exactly 1023
 * to 1040, while at (100, 1004) it would end at 1041 and so moves up one.
 */
#include <gtest/gtest.h>

#include "ui/core/tooltip_place.h"

namespace {

struct PlaceCase {
  const char* name;
  SkinPoint at;
  SkinRect expected;
};

// Test names already say which case failed; print just that.
void PrintTo(const PlaceCase& c, std::ostream* os) { *os << c.name; }

// Text 96 x 12 on a 1920 x 1040 screen: the window is 100 x 17.
const PlaceCase kPlaceCases[] = {
    {"BelowTheCursor", {100, 100}, {100, 120, 200, 137}},
    {"PushedLeftFromTheRightEdge", {1900, 100}, {1820, 120, 1920, 137}},
    {"LowerEdgeOnTheBottomNearIt", {100, 1010}, {100, 1023, 200, 1040}},
    {"JustFitsBelow", {100, 1003}, {100, 1023, 200, 1040}},
    {"OneAboveThat", {100, 1002}, {100, 1022, 200, 1039}},
    {"OneMoreAndItMovesUp", {100, 1004}, {100, 1023, 200, 1040}},
    {"BottomRightCorner", {1919, 1039}, {1820, 1023, 1920, 1040}},
};

class TipPlacement : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(TipPlacement, StaysOnTheScreen) {
  const PlaceCase& c = GetParam();
  EXPECT_EQ(tooltip::PlaceTip(c.at, 96, 12, {0, 0, 1920, 1040}), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, TipPlacement, ::testing::ValuesIn(kPlaceCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
