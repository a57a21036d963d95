// The skin description (gui.desc): what the skinned window shows and where.
//
// A text file (UTF-8) of sections:
//   [basic]   width=..., height=...  the design size of the client area
//   [button]  id, normal, pressed, hover, disabled, x, y, width, height,
//             style, state, anchors
//   [static]  static|brush|colorblock|control, value, left, top, right, bottom [, flags]
//             text, text, left, top, right, bottom, flags, font [, colour [, alignment]]
//             font, name, face, size in tenths of a point [, Underline|Strikeout|Italic]
// Blank lines and lines starting with "#" or ";" are skipped. Colours are
// 0x00BBGGRR. Image names are looked up by SkinBitmapLoader.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "ui/core/geometry.h"
#include "ui/core/skin_bitmap.h"

class SkinBitmapLoader;

namespace skin {

// Flag word of buttons' anchors and statics' flags.
constexpr uint32_t kAnchorLeft = 0x1;
constexpr uint32_t kAnchorRight = 0x2;
constexpr uint32_t kAnchorTop = 0x4;
constexpr uint32_t kAnchorBottom = 0x8;
constexpr uint32_t kAnchorAll = 0xF;
constexpr uint32_t kAnchorCenter = 0x10;
constexpr uint32_t kAnchorMiddle = 0x20;
constexpr uint32_t kStretch = 0x100;
constexpr uint32_t kTransparent = 0x200;
constexpr uint32_t kRelievoInner = 0x1000;
constexpr uint32_t kRelievoOutter = 0x2000;
constexpr uint32_t kRelievoRaised = 0x4000;
constexpr uint32_t kTextCallback = 0x8000;

// Text format word (the bits of a Windows DrawText format).
constexpr uint32_t kAlignCenter = 0x1;
constexpr uint32_t kAlignRight = 0x2;
constexpr uint32_t kAlignVCenter = 0x4;
constexpr uint32_t kAlignBottom = 0x8;

// Field limits.
constexpr size_t kMaxField = 199;    // bytes of a field and of a text
constexpr size_t kMaxKeyword = 31;   // bytes of a keyword, font name or face name
constexpr size_t kLineBuffer = 512;  // a longer line is read as several lines

// Static kinds.
enum StaticKind : int {
  kBrush = 1,
  kBitmap = 2,
  kControl = 4,
  kText = 5,
  kColorBlock = 6,
};

struct ButtonItem {
  int id = 0;
  SkinRect rect;
  std::array<SkinBitmapPtr, 4> images;  // looks 0 normal, 1 pressed, 2 hover, 3 disabled
  int state = 0;                        // vbutton::kChecked | kEnabled | kHidden
  int style = 0;                        // vbutton::kPush, kTrack, kCheck, RadioStyle(g)
  uint32_t anchors = 0;
};

struct FontItem {
  std::string name;  // as text lines name it, compared without case
  std::string face;
  int size_tenths = 0;
  bool underline = false;
  bool strikeout = false;
  bool italic = false;
};

struct TextItem {
  int font = -1;  // index into the font list; -1: drawn by the window (DrawTextItem)
  uint32_t color = 0;
  uint32_t format = 0;
  std::string text;  // the text, or a decimal id (TextCallback or no font)
};

struct StaticItem {
  int kind = 0;
  // Control id (kControl), colour (kColorBlock); 0 for the other kinds.
  int64_t data = 0;
  SkinRect rect;
  uint32_t flags = 0;
  SkinBitmapPtr bitmap;  // kBrush, kBitmap
  TextItem text;         // kText
};

// Everything a skinned window shows, in file order, with the size the
// anchors are measured against.
struct SkinModel {
  std::vector<ButtonItem> buttons;
  std::vector<StaticItem> statics;
  std::vector<FontItem> fonts;  // kept across loads
  int prev_width = 0;
  int prev_height = 0;

  int FindFont(const std::string& name) const;  // -1 when absent
  int IndexFromId(int id) const;                // first button with the id, -1 when none
  bool PtInButton(int index, SkinPoint p) const;
  int HitTest(SkinPoint p) const;      // first visible button under p, -1 when none
  int FindStatic(int64_t data) const;  // first static with the data, -1 when none
};

// Reads `path` into `model`: empties the button and static lists, then adds
// every accepted line. True when the file was read and every [button] and
// [static] line was accepted; the good lines are kept either way. Each
// rejected line adds "line N: reason" to `problems` when given.
bool LoadDesc(SkinModel& model, const std::string& path, const std::string& locale,
              std::vector<std::string>* problems = nullptr);
// The same with a loader of one's own (its folder is where images are found).
bool LoadDescWith(SkinModel& model, const std::string& path, SkinBitmapLoader& loader,
                  std::vector<std::string>* problems = nullptr);

// The pieces of the format, exposed for tests.
std::vector<std::string> SplitFields(const std::string& line, char separator, size_t max_len);
uint32_t ParseFlags(const std::string& field);
uint32_t ParseAlignment(const std::string& field);
int ParseRectNumber(const std::string& field, bool first);
uint32_t ParseUnsigned(const std::string& field);

}  // namespace skin
