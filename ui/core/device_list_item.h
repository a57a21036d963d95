// One camera in the thumbnail list: the geometry of its row, the colours of
// its texts and the version line.
#pragma once

#include <cstdint>
#include <string>

#include "ui/core/geometry.h"

namespace devlist {

constexpr int kItemHeight = 76;
constexpr int kLineStep = 18;
constexpr uint32_t kBackground = 0x262626;  // 0x00BBGGRR
constexpr uint32_t kSelection = 0x277FFF;
constexpr uint32_t kTextAlive = 0x00FF00;  // the session is alive
constexpr uint32_t kTextOnline = 0xFFFFFF;
constexpr uint32_t kTextOffline = 0x808080;
constexpr uint32_t kNoItemText = 0xC0C0C0;
// The offline mark drawn over the thumbnail.
constexpr int kOfflineMarkSide = 26;

// "Ver a.b.c.d": the current version text read as a hexadecimal number, its
// four bytes most significant first; "Ver 0.0.0.0" without hex digits.
std::string VersionLine(const std::string& current_version);

uint32_t TextColor(bool alive, bool online);

// Where the pieces of a row go: the thumbnail on the left (16:9), the three
// text lines (name, uuid, version) beside it.
struct ItemGeometry {
  SkinRect thumbnail;
  SkinRect offline_mark;  // centred on the thumbnail
  SkinPoint text;         // first line's top left
  int text_right = 0;
};
ItemGeometry LayoutItem(const SkinRect& row);

// Top of the "No Item" text in an empty list of height h.
inline int NoItemTop(int h) { return h / 2 - 8; }

}  // namespace devlist
