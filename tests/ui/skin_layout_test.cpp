// Anchor layout: a design of 800 x 600 shown in a client of 1000 x 700.
#include "ui/core/skin_layout.h"

#include <gtest/gtest.h>

namespace {

using namespace skin;

// One row of the parameterised anchor test: a rectangle in the 800 x 600 design, its anchor flags,
// and where it must land in 1000 x 700, with a name that also becomes the test's name.
struct AnchorCase {
  const char* name;
  SkinRect design;
  uint32_t anchors;
  SkinRect expected;
};

// Test names already say which case failed; print just that.
void PrintTo(const AnchorCase& c, std::ostream* os) { *os << c.name; }

// The client is 200 wider and 100 taller, so a right or bottom anchor shifts by those amounts.
// Centre shifts by 1000/2 - 800/2 = 100 and middle by 700/2 - 600/2 = 50. Flags 0 behave like
// left|top, and right or bottom overrides centre or middle. Names must stay unique and made of
// letters and digits, because gtest uses them as test names.
const AnchorCase kAnchorCases[] = {
    {"DefaultStays", {700, 500, 780, 580}, 0, {700, 500, 780, 580}},
    {"LeftTopStay", {700, 500, 780, 580}, kAnchorLeft | kAnchorTop, {700, 500, 780, 580}},
    {"RightMoves", {700, 10, 780, 40}, kAnchorRight, {900, 10, 980, 40}},
    {"LeftRightStretches", {700, 10, 780, 40}, kAnchorLeft | kAnchorRight, {700, 10, 980, 40}},
    {"CenterKeepsOffsetFromCentre", {300, 10, 500, 40}, kAnchorCenter, {400, 10, 600, 40}},
    {"RightWinsOverCenter", {300, 10, 500, 40}, kAnchorCenter | kAnchorRight, {500, 10, 700, 40}},
    {"BottomMoves", {0, 500, 10, 580}, kAnchorBottom, {0, 600, 10, 680}},
    {"TopBottomStretches", {0, 40, 10, 580}, kAnchorTop | kAnchorBottom, {0, 40, 10, 680}},
    {"MiddleKeepsOffsetFromMiddle", {0, 200, 10, 300}, kAnchorMiddle, {0, 250, 10, 350}},
    {"BottomWinsOverMiddle", {0, 200, 10, 300}, kAnchorMiddle | kAnchorBottom, {0, 300, 10, 400}},
    {"AllStretches", {8, 40, 792, 560}, kAnchorAll, {8, 40, 992, 660}},
    {"RightBottomCorner", {760, 560, 792, 592}, kAnchorRight | kAnchorBottom, {960, 660, 992, 692}},
};

class Anchors : public ::testing::TestWithParam<AnchorCase> {};

TEST_P(Anchors, From800x600To1000x700) {
  const AnchorCase& c = GetParam();
  // Arguments are the client width and height, then the design width and height.
  EXPECT_EQ(AnchorRect(c.design, c.anchors, 1000, 700, 800, 600), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, Anchors, ::testing::ValuesIn(kAnchorCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Integer halving drops the odd pixel on both sides, so the shift is the same 100 as in the even
// case.
TEST(AnchorLayout, CenterUsesHalvesRoundedDown) {
  // 1001 / 2 = 500 and 801 / 2 = 400.
  EXPECT_EQ(AnchorRect({300, 0, 500, 1}, kAnchorCenter, 1001, 1, 801, 1),
            (SkinRect{400, 0, 600, 1}));
}

// A model last laid out at 800 x 600 with a right-anchored button, a full-window colour block
// anchored on all sides and a kControl static anchored top and bottom.
SkinModel Sample() {
  SkinModel m;
  m.prev_width = 800;
  m.prev_height = 600;
  ButtonItem b;
  b.rect = {700, 10, 780, 40};
  b.anchors = kAnchorRight;
  m.buttons.push_back(b);
  StaticItem bg;
  bg.kind = kColorBlock;
  bg.rect = {0, 0, 800, 600};
  bg.flags = kAnchorAll;
  m.statics.push_back(bg);
  StaticItem list;
  list.kind = kControl;
  list.data = 3001;
  list.rect = {8, 80, 280, 560};
  list.flags = kAnchorTop | kAnchorBottom;
  m.statics.push_back(list);
  return m;
}

// One call moves buttons and statics alike by the change from prev_width and prev_height, then
// stores the new size; the result {1} is the index of the only kControl static in this model.
TEST(AnchorLayout, ModelMovesEverythingAndRemembersTheSize) {
  SkinModel m = Sample();
  EXPECT_EQ(ApplyAnchors(m, 1000, 700), std::vector<int>{1});
  EXPECT_EQ(m.buttons[0].rect, (SkinRect{900, 10, 980, 40}));
  EXPECT_EQ(m.statics[0].rect, (SkinRect{0, 0, 1000, 700}));
  EXPECT_EQ(m.statics[1].rect, (SkinRect{8, 80, 280, 660}));
  EXPECT_EQ(m.prev_width, 1000);
  EXPECT_EQ(m.prev_height, 700);
}

// Each call measures from the stored size, so nothing drifts: shrinking to 0 x 0 moves the button
// by -1000 (900 - 1000 = -100), and growing back adds the 1000 again.
TEST(AnchorLayout, MinimiseAndRestoreComeBack) {
  SkinModel m = Sample();
  ApplyAnchors(m, 1000, 700);
  const SkinModel before = m;
  ApplyAnchors(m, 0, 0);
  EXPECT_EQ(m.buttons[0].rect, (SkinRect{-100, 10, -20, 40}));  // processed like any size
  ApplyAnchors(m, 1000, 700);
  EXPECT_EQ(m.buttons[0].rect, before.buttons[0].rect);
  EXPECT_EQ(m.statics[0].rect, before.statics[0].rect);
  EXPECT_EQ(m.statics[1].rect, before.statics[1].rect);
}

}  // namespace
