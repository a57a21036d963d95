// Paint decisions: which image a look shows and how it is copied, how each
// static kind is drawn, the bevel rings, and what a clip box includes.
#include "ui/core/skin_paint.h"

#include <gtest/gtest.h>

#include <map>

#include "ui/core/button_words.h"

namespace {

using namespace skin;

// A canvas and text owner in one that records each draw call as an Op, in call order. AdjustPixels
// instead adds its delta to every pixel of the rectangle in a map, so overlapping bevel strips sum
// and untouched pixels have no entry.
class RecordingCanvas : public SkinCanvas, public SkinTextOwner {
 public:
  void FillPattern(const SkinBitmap& b, const SkinRect& r) override { Add("pattern", &b, r); }
  void Blit(const SkinBitmap& b, int x, int y, int w, int h, bool t) override {
    Add(t ? "blit-transparent" : "blit", &b, {x, y, x + w, y + h});
  }
  void Stretch(const SkinBitmap& b, const SkinRect& r) override { Add("stretch", &b, r); }
  void FillRect(const SkinRect& r, uint32_t c) override {
    Add("fill " + std::to_string(c), nullptr, r);
  }
  void AdjustPixels(const SkinRect& r, int delta) override {
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) pixels[{x, y}] += delta;
  }
  void DrawText(const FontItem& f, uint32_t c, const SkinRect& r, uint32_t format,
                const std::string& text) override {
    Add("text " + f.name + " " + text, nullptr, r);
  }
  void DrawTextItem(int id, const SkinRect& r, uint32_t color, uint32_t format) override {
    Add("item " + std::to_string(id) + " " + std::to_string(color), nullptr, r);
  }
  // Only id 42 has callback text; any other id reports none.
  bool GetTextItem(int id, std::string* text) override {
    if (id != 42) return false;
    *text = "callback";
    return true;
  }

  struct Op {
    std::string what;
    const SkinBitmap* bmp;
    SkinRect rect;
  };
  void Add(std::string what, const SkinBitmap* b, SkinRect r) {
    ops.push_back({std::move(what), b, r});
  }

  std::vector<Op> ops;
  int At(int x, int y) { return pixels[{x, y}]; }
  std::map<std::pair<int, int>, int> pixels;
};

// An opaque black image of the given size, shared so that buttons and statics can point at the
// same one.
SkinBitmapPtr Image(int w, int h) {
  auto b = std::make_shared<SkinBitmap>();
  b->width = w;
  b->height = h;
  b->pixels.assign(static_cast<size_t>(w) * h, 0xFF000000);
  return b;
}

// Slot 0 holds the normal look and slot 2 the hover look. A disabled look borrows the normal
// image, a pressed look does not, and an unknown look such as 7 gets nothing, in which case
// PaintButton draws nothing.
TEST(SkinPaint, MissingLooksFallBackToNormalExceptPressed) {
  ButtonItem b;
  b.rect = {10, 10, 30, 30};
  b.images[0] = Image(20, 20);
  b.images[2] = Image(20, 20);
  EXPECT_EQ(ButtonImage(b, vbutton::kLookNormal), b.images[0].get());
  EXPECT_EQ(ButtonImage(b, vbutton::kLookPressed), nullptr);
  EXPECT_EQ(ButtonImage(b, vbutton::kLookHover), b.images[2].get());
  EXPECT_EQ(ButtonImage(b, vbutton::kLookDisabled), b.images[0].get());
  EXPECT_EQ(ButtonImage(b, 7), nullptr);
  RecordingCanvas c;
  PaintButton(b, vbutton::kLookPressed, c);
  EXPECT_TRUE(c.ops.empty());
}

// The rectangle is 20 x 30 and the image 24 x 24. A plain or transparent copy takes min(20, 24) by
// min(30, 24), giving {10, 10, 30, 34}, while kStretch copies the whole image at its own 24 x 24
// from the top-left corner.
TEST(SkinPaint, ButtonCopyModes) {
  ButtonItem b;
  b.rect = {10, 10, 30, 40};  // 20 x 30
  b.images[0] = Image(24, 24);
  struct {
    uint32_t anchors;
    const char* what;
    SkinRect rect;
  } cases[] = {
      {0, "blit", {10, 10, 30, 34}},  // the rectangle-sized part, inside the image
      {kTransparent, "blit-transparent", {10, 10, 30, 34}},
      {kStretch, "blit", {10, 10, 34, 34}},  // the whole image at its own size
  };
  for (const auto& k : cases) {
    b.anchors = k.anchors;
    RecordingCanvas c;
    PaintButton(b, vbutton::kLookNormal, c);
    ASSERT_EQ(c.ops.size(), 1u);
    EXPECT_EQ(c.ops[0].what, k.what);
    EXPECT_EQ(c.ops[0].rect, k.rect);
  }
}

// One static of each kind, painted in order against a model whose only font, index 0, is named
// title.
TEST(SkinPaint, StaticKinds) {
  SkinModel m;
  m.fonts.push_back({"title", "Sans", 120});
  auto img = Image(8, 6);
  auto add = [&](int kind, SkinRect r, uint32_t flags) -> StaticItem& {
    StaticItem s;
    s.kind = kind;
    s.rect = r;
    s.flags = flags;
    s.bitmap = (kind == kBitmap || kind == kBrush) ? img : nullptr;
    m.statics.push_back(s);
    return m.statics.back();
  };
  add(kBrush, {0, 0, 100, 20}, 0);
  add(kBitmap, {0, 0, 100, 20}, kStretch);
  add(kBitmap, {5, 5, 100, 20}, kTransparent);
  add(kBitmap, {5, 5, 100, 20}, 0);
  add(kColorBlock, {0, 0, 10, 10}, 0).data = 0x262626;
  add(kText, {0, 0, 50, 10}, 0).text = {0, 0, 0, "Hello"};
  // -1 in the first text field sends the text through DrawTextItem, with the text "7" as the id
  // and 0xAA (170) as the colour.
  add(kText, {0, 0, 50, 10}, 0).text = {-1, 0xAA, 0, "7"};
  // kTextCallback asks the owner for item 42's text, which is drawn with the font. Item 43 has no
  // text and draws nothing, and neither does the plain kControl.
  add(kText, {0, 0, 50, 10}, kTextCallback).text = {0, 0, 0, "42"};
  add(kText, {0, 0, 50, 10}, kTextCallback).text = {0, 0, 0, "43"};
  add(kControl, {0, 0, 50, 10}, 0);
  RecordingCanvas c;
  for (const auto& s : m.statics) PaintStatic(m, s, c, c);
  std::vector<std::string> what;
  for (const auto& op : c.ops) what.push_back(op.what);
  // 0x262626 prints as 2500134 in decimal.
  EXPECT_EQ(what, (std::vector<std::string>{"pattern", "stretch", "blit-transparent", "blit",
                                            "fill 2500134", "text title Hello", "item 7 170",
                                            "text title callback"}));
  EXPECT_EQ(c.ops[2].rect, (SkinRect{5, 5, 13, 11}));  // own size, not clipped to the rectangle
  // No static here carries a relief flag, so no pixel was adjusted.
  EXPECT_TRUE(c.pixels.empty());
}

// Three rings of four strips each surround the 10 x 10 rectangle. Ring 1 lies directly outside it
// (x 9 on the left, x 20 on the right), and ring 3 lies two pixels further out.
TEST(SkinPaint, BevelRings) {
  const SkinRect r{10, 10, 20, 20};
  const auto sunken = ReliefPieces(r, false);
  ASSERT_EQ(sunken.size(), 12u);
  // Left column of the outermost ring comes first.
  EXPECT_EQ(sunken[0].rect, (SkinRect{7, 7, 8, 23}));
  EXPECT_EQ(sunken[0].delta, -20);

  RecordingCanvas c;
  for (const auto& p : sunken) c.AdjustPixels(p.rect, p.delta);
  EXPECT_EQ(c.At(9, 15), -10);  // left ring 1
  EXPECT_EQ(c.At(7, 15), -20);  // left ring 3
  EXPECT_EQ(c.At(20, 15), 5);   // right ring 1
  EXPECT_EQ(c.At(22, 15), 15);  // right ring 3
  EXPECT_EQ(c.At(15, 9), -10);  // top ring 1
  EXPECT_EQ(c.At(15, 20), 5);   // bottom ring 1
  // (9, 9) gets -10 from the left strip and -10 from the top strip of ring 1.
  EXPECT_EQ(c.At(9, 9), -20);   // corner shared by left and top, changed twice
  EXPECT_EQ(c.pixels.count(std::make_pair(15, 15)), 0u);  // nothing inside
  EXPECT_EQ(c.pixels.count(std::make_pair(20, 20)),
            0u);  // the inner corner of the right and bottom rings

  RecordingCanvas raised;
  // A raised bevel puts the opposite signs on the same pieces.
  for (const auto& p : ReliefPieces(r, true)) raised.AdjustPixels(p.rect, p.delta);
  EXPECT_EQ(raised.At(9, 15), 10);
  EXPECT_EQ(raised.At(20, 15), -5);
}

// A kControl takes its bevel from its flags; kRelievoRaised makes left ring 1 +10, matching the
// raised case above.
TEST(SkinPaint, ControlBevelOnlyWithRelievoOutter) {
  SkinModel m;
  StaticItem s;
  s.kind = kControl;
  s.rect = {10, 10, 20, 20};
  s.flags = kRelievoOutter | kRelievoRaised;
  RecordingCanvas c;
  PaintStatic(m, s, c, c);
  EXPECT_EQ(c.At(9, 15), 10);
}

// Four statics and four buttons side by side, each 10 pixels wide, at x 0, 10, 20 and 30.
TEST(SkinPaint, ClipSelectsItemsInFileOrder) {
  SkinModel m;
  for (int i = 0; i < 4; ++i) {
    StaticItem s;
    s.kind = kColorBlock;
    s.rect = {i * 10, 0, i * 10 + 10, 10};
    m.statics.push_back(s);
    ButtonItem b;
    b.rect = s.rect;
    b.state = i == 2 ? vbutton::kHidden : vbutton::kEnabled;
    m.buttons.push_back(b);
  }
  m.statics[3].kind = kControl;
  m.statics[3].flags = kRelievoOutter;  // its bevel reaches 3 pixels further
  const SkinRect clip{15, 0, 28, 10};
  // The clip x 15..28 meets statics 1 and 2. Static 3 starts at 30, but its bevel starts at 27,
  // inside the clip, while static 0 ends at 10.
  EXPECT_EQ(StaticsToPaint(m, clip), (std::vector<int>{1, 2, 3}));
  // Button 2 also meets the clip but is hidden, so only button 1 is listed.
  EXPECT_EQ(ButtonsToPaint(m, clip), (std::vector<int>{1}));
  EXPECT_TRUE(StaticsToPaint(m, {100, 100, 110, 110}).empty());
}

}  // namespace
