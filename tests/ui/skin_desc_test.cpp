// The skin description parser: sections, [basic] keys, button lines, static
// lines, fonts, and the field rules.
#include "ui/core/skin_desc.h"

#include <gtest/gtest.h>

#include "tests/ui/skin_files.h"
#include "ui/core/button_words.h"

namespace {

using namespace skin;

// Each test gets a temporary folder with two solid bitmaps, n.bmp and p.bmp. Button and static
// lines can name these with or without their ending.
class SkinDescTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The colours come back later as pixel values 0xFF112233 and 0xFF445566.
    WriteSolidBmp(dir_, "n.bmp", 0x112233);
    WriteSolidBmp(dir_, "p.bmp", 0x445566);
  }
  // Loads `text` as gui.desc; returns LoadDesc's result.
  bool Load(const std::string& text) {
    // The same model_ is reused, so whatever LoadDesc keeps between calls, such as fonts, carries
    // into the next Load.
    WriteFile(dir_.file("gui.desc"), text);
    // Cleared first so each Load reports only its own problems.
    problems_.clear();
    return LoadDesc(model_, dir_.file("gui.desc"), "", &problems_);
  }

  TempDir dir_;
  SkinModel model_;
  std::vector<std::string> problems_;
};

// Expected design size for one [basic] text; 0 means the key was not taken.
struct BasicCase {
  const char* name;
  const char* text;
  int width;
  int height;
};

// Lets gtest show a failing case by its name.
void PrintTo(const BasicCase& c, std::ostream* os) { *os << c.name; }

// Section names match without case after trimming, but text after the closing bracket voids the
// header. Keys must touch '=', and values stop at white space or the first non-digit, so 12abc
// gives 12 and abc gives 0. Comment lines start with # or ;.
const BasicCase kBasicCases[] = {
    {"Plain", "[basic]\nwidth=800\nheight=600\n", 800, 600},
    {"HeaderWithoutCase", "[Basic]\nWIDTH=1024\nHeight=768\n", 1024, 768},
    {"HeaderTrimmed", "   [BASIC]   \nwidth=10\n", 10, 0},
    {"HeaderWithMoreAfterBracket", "[basic] extra\nwidth=800\n", 0, 0},
    {"UnknownSectionIgnored", "[colors]\nwidth=800\n", 0, 0},
    {"LinesBeforeHeaderIgnored", "width=800\n[basic]\nheight=600\n", 0, 600},
    {"KeyWithSpaceBeforeEqualsIgnored", "[basic]\nwidth =800\nheight= 600\n", 0, 600},
    {"ValueEndsAtWhiteSpace", "[basic]\nwidth=800 px wide\nheight=600\t7\n", 800, 600},
    {"TextAfterDigits", "[basic]\nwidth=12abc\nheight=abc\n", 12, 0},
    {"CommentsAndCrlf", "[basic]\r\n# width=1\r\n; width=2\r\nwidth=3\r\n", 3, 0},
    {"OtherKeysIgnored", "[basic]\ndepth=3\nwidth=5\n", 5, 0},
};

class SkinBasic : public SkinDescTest, public ::testing::WithParamInterface<BasicCase> {};

TEST_P(SkinBasic, DesignSize) {
  // Ignored lines are not problems, so Load succeeds in every one of these cases.
  EXPECT_TRUE(Load(GetParam().text));
  EXPECT_EQ(model_.prev_width, GetParam().width);
  EXPECT_EQ(model_.prev_height, GetParam().height);
}

// Each case becomes a test named after its name field.
INSTANTIATE_TEST_SUITE_P(Cases, SkinBasic, ::testing::ValuesIn(kBasicCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Expected result of one button line. Members after accepted default to zero, so rejected cases
// give only name, line and flag.
struct ButtonCase {
  const char* name;
  const char* line;
  bool accepted;
  SkinRect rect = {};

  void PrintTo(const ButtonCase& c, std::ostream* os) { *os << c.name; }
  int style = 0;
  int state = 0;
  uint32_t anchors = 0;
};

using namespace vbutton;

// Twelve comma fields: id, four image names, x, y, width, height, style, state words and anchor
// words, so 10, 20, 30, 40 gives {10, 20, 40, 60}. checkgroup(n) puts n above the low 16 bits (3
// gives 0x30004), and 256 is refused. The minus on x is dropped but kept on y, so -10, -20, 30, 40
// gives {10, -20, 40, 20}. Only a named normal image must exist, and unknown state or anchor words
// are ignored.
const ButtonCase kButtonCases[] = {
    {"Full",
     "1001, n, p, n, n, 10, 20, 30, 40, button, enabled, AnchorRight|AnchorTop",
     true,
     {10, 20, 40, 60},
     kPush,
     kEnabled,
     kAnchorRight | kAnchorTop},
    {"ElevenFieldsFail", "1001, n, p, n, n, 10, 20, 30, 40, button, enabled", false},
    {"EmptyStateIsDisabled",
     "1, n, , , , 0, 0, 5, 5, button, , none",
     true,
     {0, 0, 5, 5},
     kPush,
     0,
     0},
    {"Track",
     "1, n, , , , 0, 0, 5, 5, track_button, enabled, none",
     true,
     {0, 0, 5, 5},
     kTrack,
     kEnabled},
    {"Check",
     "1, n, , , , 0, 0, 5, 5, check, enabled|checked, none",
     true,
     {0, 0, 5, 5},
     kCheck,
     kEnabled | kChecked},
    {"CheckGroup3",
     "1, n, , , , 0, 0, 5, 5, checkgroup(3), Enabled|Hidden, none",
     true,
     {0, 0, 5, 5},
     0x30004,
     kEnabled | kHidden},
    {"CheckGroupWithoutCase",
     "1, n, , , , 0, 0, 5, 5, CheckGroup(2), enabled, none",
     true,
     {0, 0, 5, 5},
     0x20004,
     kEnabled},
    {"CheckGroupOutOfRangeFails", "1, n, , , , 0, 0, 5, 5, checkgroup(256), enabled, none", false},
    {"EmptyTrailingFieldIsNoField", "1, n, , , , 0, 0, 5, 5, button, enabled, ", false},
    {"UnknownStyleFails", "1, n, , , , 0, 0, 5, 5, toggle, enabled, none", false},
    {"BracketedNumbers",
     "1, n, , , , (10, 20, 30, 40), button, enabled, none",
     true,
     {10, 20, 40, 60},
     kPush,
     kEnabled},
    {"MinusOnFirstNumberIsSkipped",
     "1, n, , , , -10, -20, 30, 40, button, enabled, none",
     true,
     {10, -20, 40, 20},
     kPush,
     kEnabled},
    {"EmptyYFails", "1, n, , , , 10, , 30, 40, button, enabled, none", false},
    {"EmptyHeightFails", "1, n, , , , 10, 20, 30, , button, enabled, none", false},
    {"MissingNormalImageFails", "1, nothere, , , , 0, 0, 5, 5, button, enabled, none", false},
    {"MissingPressedImageIsEmpty",
     "1, n, nothere, , , 0, 0, 5, 5, button, enabled, none",
     true,
     {0, 0, 5, 5},
     kPush,
     kEnabled},
    {"EmptyNormalImageAllowed",
     "1, , , , , 0, 0, 5, 5, button, enabled, none",
     true,
     {0, 0, 5, 5},
     kPush,
     kEnabled},
    {"ImageWithEnding",
     "1, n.bmp, p.BMP, , , 0, 0, 5, 5, button, enabled, none",
     true,
     {0, 0, 5, 5},
     kPush,
     kEnabled},
    {"UnknownWordsIgnored",
     "1, n, , , , 0, 0, 5, 5, button, enabled|shiny, AnchorAll|Glow",
     true,
     {0, 0, 5, 5},
     kPush,
     kEnabled,
     kAnchorAll},
};

class SkinButtonLine : public SkinDescTest, public ::testing::WithParamInterface<ButtonCase> {};

TEST_P(SkinButtonLine, Parsed) {
  const ButtonCase& c = GetParam();
  // Each line is the only content of a [button] section.
  const bool ok = Load(std::string("[button]\n") + c.line + "\n");
  EXPECT_EQ(ok, c.accepted);
  // A rejected line adds no button and exactly one problem. A trailing ", " leaves only eleven
  // fields, because an empty last field is dropped.
  ASSERT_EQ(model_.buttons.size(), c.accepted ? 1u : 0u);
  if (!c.accepted) {
    EXPECT_EQ(problems_.size(), 1u);
    return;
  }
  const ButtonItem& b = model_.buttons[0];
  EXPECT_EQ(b.rect, c.rect);
  EXPECT_EQ(b.style, c.style);
  EXPECT_EQ(b.state, c.state);
  EXPECT_EQ(b.anchors, c.anchors);
}

INSTANTIATE_TEST_SUITE_P(Cases, SkinButtonLine, ::testing::ValuesIn(kButtonCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SkinDescTest, ButtonImagesFillTheirLooks) {
  // Looks take image fields one to four: the empty third name leaves look 2 null, while looks 1
  // and 3 both name p.
  ASSERT_TRUE(Load("[button]\n7, n, p, , p, 0, 0, 4, 4, button, enabled, none\n"));
  const ButtonItem& b = model_.buttons[0];
  EXPECT_EQ(b.id, 7);
  ASSERT_TRUE(b.images[0] && b.images[1] && b.images[3]);
  EXPECT_FALSE(b.images[2]);
  // Pixels read back with an opaque alpha byte above the file's RGB.
  EXPECT_EQ(b.images[0]->At(0, 0), 0xFF112233u);
  EXPECT_EQ(b.images[1]->At(0, 0), 0xFF445566u);
  // Equal pointers show that one file name shares a single decoded bitmap.
  EXPECT_EQ(b.images[1], b.images[3]);  // one file, decoded once
}

TEST_F(SkinDescTest, BadLineFailsTheLoadButTheOthersStand) {
  EXPECT_FALSE(
      Load("[button]\n1, n, , , , 0, 0, 5, 5, button, enabled, none\n"
           "2, n, , , , 0, 0, 5, 5, bogus, enabled, none\n"
           "3, n, , , , 0, 0, 5, 5, check, enabled, none\n"
           "[static]\ncolorblock, 0xFF, 0, 0, 5, 5\npicture, n, 0, 0, 5, 5\n"));
  ASSERT_EQ(model_.buttons.size(), 2u);
  EXPECT_EQ(model_.buttons[0].id, 1);
  EXPECT_EQ(model_.buttons[1].id, 3);
  EXPECT_EQ(model_.statics.size(), 1u);
  ASSERT_EQ(problems_.size(), 2u);
  EXPECT_EQ(problems_[0].rfind("line 3:", 0), 0u) << problems_[0];
}

// Expected result of one static line; as with buttons, rejected cases fill only the first three
// members.
struct StaticCase {
  const char* name;
  const char* line;
  bool accepted;
  int kind = 0;
  int64_t data = 0;
  SkinRect rect = {};

  void PrintTo(const StaticCase& c, std::ostream* os) { *os << c.name; }
  uint32_t flags = 0;
};

// Static lines hold kind, value, x, y, width, height, then optional flag words. colorblock and
// control take a number: hex after 0x, octal after a leading 0 (010 is 8). static and brush take a
// bitmap name. In brackets the last two numbers are right and bottom. Relievo words match by
// prefix, so text after RelievoOutter still counts, while RelievoOuter matches nothing.
const StaticCase kStaticCases[] = {
    {"ColorBlock",
     "colorblock, 0x262626, 0, 32, 280, 800, AnchorTop|AnchorBottom",
     true,
     kColorBlock,
     0x262626,
     {0, 32, 280, 800},
     kAnchorTop | kAnchorBottom},
    {"ControlDecimal",
     "control, 3001, 8, 82, 280, 672, AnchorAll",
     true,
     kControl,
     3001,
     {8, 82, 280, 672},
     kAnchorAll},
    {"ControlHex", "control, 0xBB9, 1, 2, 3, 4", true, kControl, 3001, {1, 2, 3, 4}, 0},
    {"ControlOctal", "control, 010, 1, 2, 3, 4", true, kControl, 8, {1, 2, 3, 4}, 0},
    {"KindWithoutCase", "ColorBlock, 255, 1, 2, 3, 4", true, kColorBlock, 255, {1, 2, 3, 4}, 0},
    {"BracketsMeanRightAndBottom",
     "colorblock, 1, (10, 20, 30, 40)",
     true,
     kColorBlock,
     1,
     {10, 20, 30, 40},
     0},
    {"Bitmap", "static, n, 0, 0, 4, 4, Transparent", true, kBitmap, 0, {0, 0, 4, 4}, kTransparent},
    {"BitmapWithEnding", "static, n.Bmp, 0, 0, 4, 4", true, kBitmap, 0, {0, 0, 4, 4}, 0},
    {"Brush", "brush, p, 0, 0, 40, 40, Stretch", true, kBrush, 0, {0, 0, 40, 40}, kStretch},
    {"MissingBitmapFails", "static, nothere, 0, 0, 4, 4", false},
    {"EmptyValueFails", "colorblock, , 0, 0, 4, 4", false},
    {"MissingRectangleFails", "colorblock, 1, 0, 0, 4", false},
    {"EmptyRectangleNumberFails", "control, 1, 0, , 4, 4", false},
    {"UnknownKindFails", "picture, n, 0, 0, 4, 4", false},
    {"RelievoPrefixes",
     "control, 1, 0, 0, 4, 4, RelievoOutterAbc|RelievoInnerX|RelievoRaised",
     true,
     kControl,
     1,
     {0, 0, 4, 4},
     kRelievoOutter | kRelievoInner | kRelievoRaised},
    {"MisspelledRelievoIgnored",
     "control, 1, 0, 0, 4, 4, RelievoOuter",
     true,
     kControl,
     1,
     {0, 0, 4, 4},
     0},
    {"KeywordsWithoutCase",
     "control, 1, 0, 0, 4, 4, anchorright | ANCHORBOTTOM",
     true,
     kControl,
     1,
     {0, 0, 4, 4},
     kAnchorRight | kAnchorBottom},
};

class SkinStaticLine : public SkinDescTest, public ::testing::WithParamInterface<StaticCase> {};

TEST_P(SkinStaticLine, Parsed) {
  const StaticCase& c = GetParam();
  // Each line is the only content of a [static] section.
  EXPECT_EQ(Load(std::string("[static]\n") + c.line + "\n"), c.accepted);
  ASSERT_EQ(model_.statics.size(), c.accepted ? 1u : 0u);
  if (!c.accepted) return;
  const StaticItem& s = model_.statics[0];
  EXPECT_EQ(s.kind, c.kind);
  EXPECT_EQ(s.data, c.data);
  EXPECT_EQ(s.rect, c.rect);
  EXPECT_EQ(s.flags, c.flags);
  // Only bitmap and brush items hold a decoded bitmap.
  EXPECT_EQ(s.bitmap != nullptr, c.kind == kBitmap || c.kind == kBrush);
}

INSTANTIATE_TEST_SUITE_P(Cases, SkinStaticLine, ::testing::ValuesIn(kStaticCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SkinDescTest, FontsAndTexts) {
  // Text lines hold text, x, y, width, height, flags, font name, then optional colour and
  // alignment. Font names match without case, and only among fonts defined above, so later gives
  // -1, as does the unknown name account. Font lines hold name, face, size in tenths and optional
  // style words.
  EXPECT_TRUE(
      Load("[static]\n"
           "text, 5, 0, 0, 10, 10, , later\n"
           "font, Title, DejaVu Sans, 120, Italic|underline\n"
           "text, Hello world, 0, 0, 100, 20, , title, 0xEEEEEE, AlignCenter|AlignVCenter\n"
           "text, 7, 1, 2, 3, 4, TextCallback, TITLE\n"
           "text, 9, 0, 0, 100, 20, AnchorRight, account, 0xAAAAAA\n"
           "font, later, Serif, 90\n"));
  ASSERT_EQ(model_.fonts.size(), 2u);
  EXPECT_EQ(model_.fonts[0].face, "DejaVu Sans");
  EXPECT_EQ(model_.fonts[0].size_tenths, 120);
  EXPECT_TRUE(model_.fonts[0].italic);
  EXPECT_TRUE(model_.fonts[0].underline);
  EXPECT_FALSE(model_.fonts[0].strikeout);
  ASSERT_EQ(model_.statics.size(), 4u);
  EXPECT_EQ(model_.statics[0].text.font, -1);  // its font came later
  EXPECT_EQ(model_.statics[1].kind, kText);
  EXPECT_EQ(model_.statics[1].text.font, 0);
  EXPECT_EQ(model_.statics[1].text.text, "Hello world");
  EXPECT_EQ(model_.statics[1].text.color, 0xEEEEEEu);
  EXPECT_EQ(model_.statics[1].text.format, kAlignCenter | kAlignVCenter);
  EXPECT_EQ(model_.statics[2].flags, kTextCallback);
  EXPECT_EQ(model_.statics[2].text.font, 0);
  EXPECT_EQ(model_.statics[3].text.font, -1);  // owner-drawn
  EXPECT_EQ(model_.statics[3].text.color, 0xAAAAAAu);
}

TEST_F(SkinDescTest, RejectedFontsAndTexts) {
  // A font needs a name, a face and a size above zero. A text line needs its font-name field even
  // when empty.
  EXPECT_FALSE(Load("[static]\nfont, a, Sans\n"));
  EXPECT_FALSE(Load("[static]\nfont, a, Sans, 0\n"));
  EXPECT_FALSE(Load("[static]\nfont, , Sans, 90\n"));
  EXPECT_FALSE(Load("[static]\nfont, a, , 90\n"));
  EXPECT_FALSE(Load("[static]\ntext, hi, 0, 0, 5, 5, AnchorAll\n"));  // no font name field
  // Every font line here was rejected, so none was added.
  EXPECT_TRUE(model_.fonts.empty());
}

TEST_F(SkinDescTest, FontsStayAcrossLoadsButItemsDoNot) {
  // The second load drops the colorblock but keeps font a, which the text line finds under the
  // name A.
  EXPECT_TRUE(Load("[static]\nfont, a, Sans, 90\ncolorblock, 1, 0, 0, 1, 1\n"));
  EXPECT_TRUE(Load("[static]\ntext, hi, 0, 0, 5, 5, , A\n"));
  EXPECT_EQ(model_.fonts.size(), 1u);
  ASSERT_EQ(model_.statics.size(), 1u);
  EXPECT_EQ(model_.statics[0].text.font, 0);
}

TEST_F(SkinDescTest, MissingFileEmptiesTheLists) {
  EXPECT_TRUE(Load("[static]\ncolorblock, 1, 0, 0, 1, 1\n"));
  // A file that cannot be opened fails and also clears both item lists left by the earlier load.
  EXPECT_FALSE(LoadDesc(model_, dir_.file("absent.desc"), ""));
  EXPECT_TRUE(model_.statics.empty());
  EXPECT_TRUE(model_.buttons.empty());
}

TEST_F(SkinDescTest, LongLinesAreReadInPieces) {
  // 511 bytes fill the line buffer; what follows is read as a line of its own.
  std::string line = "colorblock, 1, 0, 0, 1, 1, AnchorAll";
  line += std::string(511 - line.size(), ' ');
  // The first line plus padding is exactly 511 bytes, so the second colorblock, with no newline
  // before it, is read as its own line and gets data 2.
  EXPECT_TRUE(Load("[static]\n" + line + "colorblock, 2, 0, 0, 1, 1\n"));
  ASSERT_EQ(model_.statics.size(), 2u);
  EXPECT_EQ(model_.statics[1].data, 2);
}

TEST_F(SkinDescTest, Utf8TextAndBom) {
  // A UTF-8 byte-order mark before the first header is skipped, and multi-byte text passes through
  // unchanged.
  EXPECT_TRUE(
      Load("\xEF\xBB\xBF[static]\nfont, f, Sans, 90\ntext, 设备列表, 0, 0, 100, 20, , f\n"));
  ASSERT_EQ(model_.statics.size(), 1u);
  EXPECT_EQ(model_.statics[0].text.text, "设备列表");
}

TEST(SkinFields, Splitting) {
  using V = std::vector<std::string>;
  // Fields are trimmed, and an empty field between separators stays. A single empty field at the
  // end is dropped, so "a,," gives "a" and "". The third argument caps a field's length in bytes.
  EXPECT_EQ(SplitFields("a,,b", ',', 199), (V{"a", "", "b"}));
  EXPECT_EQ(SplitFields("  a , b ,", ',', 199), (V{"a", "b"}));
  EXPECT_EQ(SplitFields(",a", ',', 199), (V{"", "a"}));
  EXPECT_EQ(SplitFields("a,,", ',', 199), (V{"a", ""}));
  EXPECT_EQ(SplitFields("x|y | z", '|', 31), (V{"x", "y", "z"}));
  EXPECT_EQ(SplitFields(std::string(300, 'q'), ',', 199)[0].size(), 199u);
  // A cut never splits a UTF-8 character: 66 three-byte characters are 198 bytes.
  std::string chinese;
  for (int i = 0; i < 70; ++i) chinese += "设";
  // 70 characters are 210 bytes, and a cut at 199 would fall inside the 67th character, so the
  // field stops at 198.
  EXPECT_EQ(SplitFields(chinese, ',', 199)[0].size(), 198u);
}

TEST(SkinFields, Numbers) {
  // The second argument marks the first number, which may start with '(' and loses its minus. A
  // later number keeps its sign and may end with ')'. Text without digits gives 0.
  EXPECT_EQ(ParseRectNumber("(12", true), 12);
  EXPECT_EQ(ParseRectNumber("-12", true), 12);
  EXPECT_EQ(ParseRectNumber("-12", false), -12);
  EXPECT_EQ(ParseRectNumber("40)", false), 40);
  EXPECT_EQ(ParseRectNumber("abc", false), 0);
  EXPECT_EQ(ParseUnsigned("0x277FFF"), 0x277FFFu);
  EXPECT_EQ(ParseUnsigned("017"), 15u);
  EXPECT_EQ(ParseUnsigned("3001"), 3001u);
  // Left and top are the zero defaults, and alignment words match without case.
  EXPECT_EQ(ParseAlignment("AlignLeft|AlignTop"), 0u);
  EXPECT_EQ(ParseAlignment("alignright|AlignBottom"), kAlignRight | kAlignBottom);
}

TEST_F(SkinDescTest, ModelLookups) {
  ASSERT_TRUE(
      Load("[button]\n"
           "5, n, , , , 0, 0, 10, 10, button, enabled|hidden, none\n"
           "6, n, , , , 0, 0, 10, 10, button, enabled, none\n"
           "6, n, , , , 20, 0, 10, 10, button, enabled, none\n"
           "[static]\ncolorblock, 3001, 0, 0, 1, 1\ncontrol, 3001, 0, 0, 1, 1\n"));
  // Of the two buttons with id 6, the first (index 1) is found; an unknown id gives -1.
  EXPECT_EQ(model_.IndexFromId(6), 1);
  EXPECT_EQ(model_.IndexFromId(9), -1);
  // Hit testing skips hidden buttons: (5, 5) lies in indexes 0 and 1, but 0 is hidden. (15, 5)
  // falls in the gap between the rectangles and gives -1.
  EXPECT_EQ(model_.HitTest({5, 5}), 1);  // the hidden one is skipped
  EXPECT_EQ(model_.HitTest({25, 5}), 2);
  EXPECT_EQ(model_.HitTest({15, 5}), -1);
  // Both calls are false even though (5, 5) lies inside the first two buttons' rectangles.
  EXPECT_FALSE(model_.PtInButton(0, {5, 5}));
  EXPECT_FALSE(model_.PtInButton(7, {5, 5}));
  // Statics match by data alone, whatever their kind, so the colorblock with 3001 is found before
  // the control.
  EXPECT_EQ(model_.FindStatic(3001), 0);  // the first static with that data
  EXPECT_EQ(model_.FindStatic(42), -1);
}

}  // namespace
