/*
 * Reads a skin description, a line-based text file with [basic], [button] and [static] sections,
 * into a SkinModel. ReadDescLines splits the file into pieces no longer than the line buffer
 * allows. DescReader then takes each piece in turn, remembers the current section and turns each
 * entry into a button, a static item, a font or a basic size. Bitmaps come from a
 * SkinBitmapLoader, which LoadDesc roots at the description's folder. Each rejected line adds a
 * numbered note to `problems`, and reading carries on with the next line. The SkinModel methods at
 * the end search the loaded buttons, statics and fonts by index, id, name, point or data.
 */
#include "ui/core/skin_desc.h"

#include <strings.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/profile.h"
#include "ui/core/button_words.h"
#include "ui/core/skin_loader.h"

namespace skin {
namespace {

// A description is a few kilobytes; anything near this is not one.
constexpr size_t kMaxDescFileSize = 4u << 20;

// The unsigned char cast keeps bytes above 0x7F, such as UTF-8 lead bytes, from reaching isspace
// as negative values.
bool IsSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// Strips leading and trailing white space, including a '\r' left by "\r\n" line ends.
std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && IsSpace(s[b])) ++b;
  while (e > b && IsSpace(s[e - 1])) --e;
  return s.substr(b, e - b);
}

// Compares without regard to ASCII case, so "[BASIC]" and "[basic]" select the same section.
bool Same(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

bool StartsWith(const std::string& s, const char* prefix) {
  return strncasecmp(s.c_str(), prefix, strlen(prefix)) == 0;
}

// Cuts `s` to at most `max` bytes without splitting a UTF-8 sequence.
std::string CutUtf8(const std::string& s, size_t max) {
  // Backs up while the byte at the cut is a UTF-8 continuation byte (10xxxxxx), so the cut lands
  // before a lead byte. Example: max 4 on "ab" followed by a 3-byte character at bytes 2..4 gives
  // "ab".
  if (s.size() <= max) return s;
  size_t cut = max;
  while (cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80) --cut;
  return s.substr(0, cut);
}

// Splits on '|' and cuts each word to kMaxKeyword bytes.
std::vector<std::string> Keywords(const std::string& field) {
  return SplitFields(field, '|', kMaxKeyword);
}

// The file as the lines a 512-byte line buffer reads: a longer line comes as
// several pieces. A UTF-8 byte-order mark is dropped.
bool ReadDescLines(const std::string& path, std::vector<std::string>* lines) {
  // The file is read in 4 KiB chunks and given up once it passes kMaxDescFileSize, so an oversized
  // file never gets fully into memory.
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::string all;
  char buf[4096];
  while (in.read(buf, sizeof buf) || in.gcount() > 0) {
    all.append(buf, static_cast<size_t>(in.gcount()));
    if (all.size() > kMaxDescFileSize) return false;
  }
  // rfind with position 0 only matches at the start: this is a starts-with test for the UTF-8
  // byte-order mark.
  if (all.rfind("\xEF\xBB\xBF", 0) == 0) all.erase(0, 3);
  size_t pos = 0;
  while (pos < all.size()) {
    size_t end = all.find('\n', pos);
    if (end == std::string::npos) end = all.size();
    // Each piece holds at most kLineBuffer - 1 bytes. If kLineBuffer is 512, an 1100-byte line
    // gives pieces of 511, 511 and 78. The `piece == pos` test makes an empty line still yield one
    // empty piece.
    for (size_t piece = pos; piece < end || piece == pos; piece += kLineBuffer - 1) {
      lines->push_back(all.substr(piece, std::min(kLineBuffer - 1, end - piece)));
      if (piece + kLineBuffer - 1 >= end) break;
    }
    // A final '\n' ends the loop here, so it adds no empty line after the last one.
    pos = end + 1;
  }
  return true;
}

enum class Section { kNone, kBasic, kButton, kStatic };

// Keeps the current section and line number between calls. Line() must be fed the pieces in file
// order, since a section header changes how every following line is read.
class DescReader {
 public:
  DescReader(SkinModel& model, SkinBitmapLoader& loader, std::vector<std::string>* problems)
      : model_(model), loader_(loader), problems_(problems) {}

  // False when the line was rejected.
  bool Line(const std::string& raw, int number) {
    // The number counts the pieces ReadDescLines produced, so a split long line shifts later
    // numbers.
    number_ = number;
    const std::string line = Trim(raw);
    if (line.empty() || line[0] == '#' || line[0] == ';') return true;
    if (line[0] == '[') {
      // The whole trimmed line must match a header. An unknown header, or one with trailing text,
      // selects kNone, and lines are then ignored until the next header.
      section_ = Same(line, "[basic]")    ? Section::kBasic
                 : Same(line, "[button]") ? Section::kButton
                 : Same(line, "[static]") ? Section::kStatic
                                          : Section::kNone;
      return true;
    }
    switch (section_) {
      case Section::kBasic:
        Basic(line);
        return true;
      case Section::kButton:
        return Button(line);
      case Section::kStatic:
        return Static(line);
      case Section::kNone:
        return true;
    }
    return true;
  }

 private:
  bool Reject(const std::string& why) {
    // Notes start with "line N: " so they can be traced back to the description.
    if (problems_) problems_->push_back("line " + std::to_string(number_) + ": " + why);
    return false;
  }

  // key=value; the key keeps blanks before "=", the value ends at a blank.
  void Basic(const std::string& line) {
    // A line without '=' is skipped silently, and Basic never rejects a line.
    const size_t eq = line.find('=');
    if (eq == std::string::npos) return;
    const std::string key = line.substr(0, eq);
    size_t b = eq + 1;
    while (b < line.size() && IsSpace(line[b])) ++b;
    size_t e = b;
    while (e < line.size() && !IsSpace(line[e])) ++e;
    const int value = profile::ParseInt(line.substr(b, e - b));
    // The key is not trimmed, so "width = 640" has the key "width " and is ignored. "width=640 px"
    // sets 640.
    if (Same(key, "width")) model_.prev_width = value;
    if (Same(key, "height")) model_.prev_height = value;
  }

  bool Button(const std::string& line) {
    // Fields: 0 id, 1 to 4 the images of looks 0 to 3, 5 to 8 x, y, width and height, 9 style, 10
    // state words, 11 anchors.
    const auto f = SplitFields(line, ',', kMaxField);
    if (f.size() < 12) return Reject("a button needs 12 fields, found " + std::to_string(f.size()));
    ButtonItem b;
    b.id = profile::ParseInt(f[0]);
    if (f[6].empty() || f[7].empty() || f[8].empty()) return Reject("empty position or size");
    const int x = ParseRectNumber(f[5], true);
    const int y = ParseRectNumber(f[6], false);
    // Buttons give width and height, which are turned into right and bottom. Example: "(10, 20,
    // 30, 40" gives {10, 20, 40, 60}, with the bracket skipped on the first number.
    b.rect = {x, y, x + ParseRectNumber(f[7], false), y + ParseRectNumber(f[8], false)};
    if (!ButtonStyle(f[9], &b.style)) return Reject("unknown button style \"" + f[9] + "\"");
    for (const auto& word : Keywords(f[10])) {
      if (Same(word, "enabled")) b.state |= vbutton::kEnabled;
      if (Same(word, "hidden")) b.state |= vbutton::kHidden;
      if (Same(word, "checked")) b.state |= vbutton::kChecked;
    }
    b.anchors = ParseFlags(f[11]);
    if (!f[1].empty()) {
      b.images[0] = loader_.Load(f[1]);
      // Only the look-0 image is required to load when named. Looks 1 to 3 stay empty without a
      // complaint when their files are missing.
      if (!b.images[0]) return Reject("image \"" + f[1] + "\" not found");
    }
    for (int look = 1; look < 4; ++look)
      if (!f[1 + look].empty()) b.images[look] = loader_.Load(f[1 + look]);
    model_.buttons.push_back(std::move(b));
    return true;
  }

  static bool ButtonStyle(const std::string& word, int* style) {
    if (Same(word, "button")) {
      *style = vbutton::kPush;
    } else if (Same(word, "track_button")) {
      *style = vbutton::kTrack;
    } else if (Same(word, "check")) {
      *style = vbutton::kCheck;
    } else if (StartsWith(word, "checkgroup(")) {
      // Parses the text after "checkgroup(" and accepts group numbers 0..kMaxRadioGroup only.
      const int group = profile::ParseInt(word.substr(strlen("checkgroup(")));
      if (group < 0 || group > vbutton::kMaxRadioGroup) return false;
      *style = vbutton::RadioStyle(group);
    } else {
      return false;
    }
    return true;
  }

  bool Static(const std::string& line) {
    const auto f = SplitFields(line, ',', kMaxField);
    // The kind word is cut to kMaxKeyword bytes before it is compared.
    const std::string kind = f.empty() ? "" : CutUtf8(f[0], kMaxKeyword);
    if (Same(kind, "font")) return Font(f);

    StaticItem s;
    if (Same(kind, "brush"))
      s.kind = kBrush;
    else if (Same(kind, "static"))
      s.kind = kBitmap;
    else if (Same(kind, "control"))
      s.kind = kControl;
    else if (Same(kind, "text"))
      s.kind = kText;
    else if (Same(kind, "colorblock"))
      s.kind = kColorBlock;
    else
      return Reject("unknown static kind \"" + kind + "\"");

    if (f.size() < 6) return Reject("a static needs a value and four rectangle numbers");
    for (int i = 1; i <= 5; ++i)
      if (f[i].empty()) return Reject("empty value or rectangle number");
    // Unlike buttons, a static's four numbers are stored as given, not as a width and height added
    // to a position.
    s.rect = {ParseRectNumber(f[2], true), ParseRectNumber(f[3], false),
              ParseRectNumber(f[4], false), ParseRectNumber(f[5], false)};
    if (f.size() > 6) s.flags = ParseFlags(f[6]);

    switch (s.kind) {
      case kBrush:
      case kBitmap:
        s.bitmap = loader_.Load(f[1]);
        if (!s.bitmap) return Reject("bitmap \"" + f[1] + "\" not found");
        break;
      case kControl:
      case kColorBlock:
        // Control and colorblock entries keep a number in `data`, which FindStatic later searches
        // by.
        s.data = ParseUnsigned(f[1]);
        break;
      case kText:
        if (f.size() < 8) return Reject("a text needs its flags and font name");
        s.text.text = f[1];
        // The font is looked up among fonts read so far, so a text must come after its font line.
        // An unknown name gives -1.
        s.text.font = model_.FindFont(CutUtf8(f[7], kMaxKeyword));
        if (f.size() > 8) s.text.color = ParseUnsigned(f[8]);
        if (f.size() > 9) s.text.format = ParseAlignment(f[9]);
        break;
    }
    model_.statics.push_back(std::move(s));
    return true;
  }

  bool Font(const std::vector<std::string>& f) {
    // Fields: 1 name, 2 face, 3 size in tenths, and optionally 4 style words.
    if (f.size() < 4) return Reject("a font needs a name, a face and a size");
    FontItem font;
    font.name = CutUtf8(f[1], kMaxKeyword);
    font.face = CutUtf8(f[2], kMaxKeyword);
    font.size_tenths = profile::ParseInt(f[3]);
    // A size that parses as zero rejects the line, as does an empty name or face.
    if (font.name.empty() || font.face.empty() || font.size_tenths == 0)
      return Reject("font without name, face or size");
    if (f.size() > 4) {
      for (const auto& word : Keywords(f[4])) {
        if (Same(word, "Underline")) font.underline = true;
        if (Same(word, "Strikeout")) font.strikeout = true;
        if (Same(word, "Italic")) font.italic = true;
      }
    }
    model_.fonts.push_back(std::move(font));
    return true;
  }

  SkinModel& model_;
  SkinBitmapLoader& loader_;
  std::vector<std::string>* problems_;
  Section section_ = Section::kNone;
  int number_ = 0;
};

}  // namespace

// Each field has its leading blanks skipped, is cut to max_len bytes and then loses its trailing
// blanks. Examples: "a,,b" gives "a", "" and "b"; "a," gives only "a"; an empty line gives one
// empty field.
std::vector<std::string> SplitFields(const std::string& line, char separator, size_t max_len) {
  std::vector<std::string> fields;
  size_t pos = 0;
  while (pos <= line.size()) {
    size_t end = line.find(separator, pos);
    if (end == std::string::npos) end = line.size();
    size_t b = pos;
    while (b < end && IsSpace(line[b])) ++b;
    std::string field = CutUtf8(line.substr(b, end - b), max_len);
    while (!field.empty() && IsSpace(field.back())) field.pop_back();
    fields.push_back(std::move(field));
    if (end == line.size()) break;
    pos = end + 1;
    if (pos == line.size()) break;  // a separator at the end starts no field
  }
  return fields;
}

uint32_t ParseFlags(const std::string& field) {
  uint32_t flags = 0;
  for (const auto& w : Keywords(field)) {
    // The two Relievo words match by prefix and all others must match whole. Unknown words are
    // ignored.
    if (StartsWith(w, "RelievoInner"))
      flags |= kRelievoInner;
    else if (StartsWith(w, "RelievoOutter"))
      flags |= kRelievoOutter;
    else if (Same(w, "AnchorLeft"))
      flags |= kAnchorLeft;
    else if (Same(w, "AnchorRight"))
      flags |= kAnchorRight;
    else if (Same(w, "AnchorTop"))
      flags |= kAnchorTop;
    else if (Same(w, "AnchorBottom"))
      flags |= kAnchorBottom;
    else if (Same(w, "AnchorAll"))
      flags |= kAnchorAll;
    else if (Same(w, "AnchorCenter"))
      flags |= kAnchorCenter;
    else if (Same(w, "AnchorMiddle"))
      flags |= kAnchorMiddle;
    else if (Same(w, "Stretch"))
      flags |= kStretch;
    else if (Same(w, "Transparent"))
      flags |= kTransparent;
    else if (Same(w, "RelievoRaised"))
      flags |= kRelievoRaised;
    else if (Same(w, "TextCallback"))
      flags |= kTextCallback;
  }
  return flags;
}

uint32_t ParseAlignment(const std::string& field) {
  uint32_t format = 0;
  for (const auto& w : Keywords(field)) {
    // Unknown words are ignored, so a field with none of these words gives 0.
    if (Same(w, "AlignCenter"))
      format |= kAlignCenter;
    else if (Same(w, "AlignRight"))
      format |= kAlignRight;
    else if (Same(w, "AlignVCenter"))
      format |= kAlignVCenter;
    else if (Same(w, "AlignBottom"))
      format |= kAlignBottom;
  }
  return format;
}

// The first number of a rectangle may carry an opening bracket (or any other
// non-digit, a minus sign included), which is skipped.
int ParseRectNumber(const std::string& field, bool first) {
  // Examples: "(12" gives 12, and a first number "-5" gives 5 because the sign is skipped as well.
  // Only the first number is treated this way.
  if (first && !field.empty() && !std::isdigit(static_cast<unsigned char>(field[0])))
    return profile::ParseInt(field.substr(1));
  return profile::ParseInt(field);
}

uint32_t ParseUnsigned(const std::string& field) {
  // Base 0 reads "0x..." as hex, a leading 0 as octal and anything else as decimal. Text with no
  // number gives 0.
  return static_cast<uint32_t>(std::strtoul(field.c_str(), nullptr, 0));
}

// Case-insensitive and the first match wins. The result is an index into `fonts`, or -1.
int SkinModel::FindFont(const std::string& name) const {
  for (size_t i = 0; i < fonts.size(); ++i)
    if (strcasecmp(fonts[i].name.c_str(), name.c_str()) == 0) return static_cast<int>(i);
  return -1;
}

// The first button with the id wins, and -1 means none.
int SkinModel::IndexFromId(int id) const {
  for (size_t i = 0; i < buttons.size(); ++i)
    if (buttons[i].id == id) return static_cast<int>(i);
  return -1;
}

// An out-of-range index is never a hit, and neither is a hidden button.
bool SkinModel::PtInButton(int index, SkinPoint p) const {
  if (index < 0 || static_cast<size_t>(index) >= buttons.size()) return false;
  const ButtonItem& b = buttons[index];
  return !(b.state & vbutton::kHidden) && b.rect.Contains(p);
}

// The lowest index wins where buttons overlap. Hidden buttons are passed over.
int SkinModel::HitTest(SkinPoint p) const {
  for (size_t i = 0; i < buttons.size(); ++i)
    if (PtInButton(static_cast<int>(i), p)) return static_cast<int>(i);
  return -1;
}

// Returns the first static whose data equals the value, or -1.
int SkinModel::FindStatic(int64_t data) const {
  for (size_t i = 0; i < statics.size(); ++i)
    if (statics[i].data == data) return static_cast<int>(i);
  return -1;
}

bool LoadDescWith(SkinModel& model, const std::string& path, SkinBitmapLoader& loader,
                  std::vector<std::string>* problems) {
  // Only buttons and statics are cleared. Fonts and the [basic] sizes stay as they were before the
  // load.
  model.buttons.clear();
  model.statics.clear();
  std::vector<std::string> lines;
  if (!ReadDescLines(path, &lines)) {
    if (problems) problems->push_back("cannot read " + path);
    return false;
  }
  DescReader reader(model, loader, problems);
  bool all_good = true;
  // Every line is read even after a rejection, and the result is false if any line was rejected.
  for (size_t i = 0; i < lines.size(); ++i)
    if (!reader.Line(lines[i], static_cast<int>(i) + 1)) all_good = false;
  return all_good;
}

bool LoadDesc(SkinModel& model, const std::string& path, const std::string& locale,
              std::vector<std::string>* problems) {
  // The loader is rooted at the folder before the last '/', or at "" when the path has no slash.
  const size_t slash = path.rfind('/');
  SkinBitmapLoader loader(slash == std::string::npos ? "" : path.substr(0, slash), locale);
  return LoadDescWith(model, path, loader, problems);
}

}  // namespace skin
