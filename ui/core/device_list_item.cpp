/*
 * Turns a version string into "Ver a.b.c.d" text, picks a row's text colour, and lays out a list
 * row's thumbnail, offline mark and text origin from the row rectangle.
 */
#include "ui/core/device_list_item.h"

#include <cctype>
#include <cstdio>

namespace devlist {

std::string VersionLine(const std::string& current_version) {
  // Leading blanks and an optional "0x" like strtoul, then hex digits; the
  // value keeps its low 32 bits.
  size_t i = 0;
  while (i < current_version.size() && std::isspace(static_cast<unsigned char>(current_version[i])))
    ++i;
  // "0x" is skipped only when a hex digit follows it. "0x" alone is parsed as the digit 0, then
  // stops at the x.
  if (i + 1 < current_version.size() && current_version[i] == '0' &&
      (current_version[i + 1] == 'x' || current_version[i + 1] == 'X') &&
      i + 2 < current_version.size() &&
      std::isxdigit(static_cast<unsigned char>(current_version[i + 2])))
    i += 2;
  uint32_t v = 0;
  for (;
       i < current_version.size() && std::isxdigit(static_cast<unsigned char>(current_version[i]));
       ++i) {
    const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(current_version[i])));
    v = (v << 4) | static_cast<uint32_t>(c <= '9' ? c - '0' : c - 'a' + 10);
  }
  char buf[32];
  snprintf(buf, sizeof buf, "Ver %u.%u.%u.%u", (v >> 24) & 0xFF, (v >> 16) & 0xFF, (v >> 8) & 0xFF,
           v & 0xFF);
  return buf;
}

uint32_t TextColor(bool alive, bool online) {
  // An alive session wins over the online flag.
  if (alive) return kTextAlive;
  return online ? kTextOnline : kTextOffline;
}

ItemGeometry LayoutItem(const SkinRect& row) {
  ItemGeometry g;
  constexpr int kMargin = 8;
  const int th = row.Height() - 2 * kMargin - 6;  // 56 in a 76-pixel row
  // In a 76-pixel row the thumbnail is 56 high and 56*16/9 = 99 wide, the integer division
  // dropping the remainder.
  const int tw = th * 16 / 9;
  g.thumbnail = {row.left + kMargin, row.top + kMargin + 3, row.left + kMargin + tw,
                 row.top + kMargin + 3 + th};
  const int cx = g.thumbnail.left + tw / 2;
  const int cy = g.thumbnail.top + th / 2;
  g.offline_mark = {cx - kOfflineMarkSide / 2, cy - kOfflineMarkSide / 2, cx + kOfflineMarkSide / 2,
                    cy + kOfflineMarkSide / 2};
  g.text = {g.thumbnail.right + 10, row.top + 12};
  g.text_right = row.right - 4;
  return g;
}

}  // namespace devlist
