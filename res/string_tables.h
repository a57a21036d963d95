// The language tables behind strings.h. One .cpp per language.
#pragma once

#include <string_view>
#include <vector>

#include "res/strings.h"

namespace res_tables {

struct StringEntry {
  int id;
  std::string_view text;
};

struct MenuEntry {
  int id;
  std::vector<MenuItem> items;
};

struct DialogEntry {
  int id;
  std::vector<DialogText> texts;
};

// Label controls that have no id of their own in the dialog templates.
enum : int {
  kIdleLabelIdleTime = 60001,
  kIdleLabelMinutes = 60002,
};

extern const std::vector<StringEntry> kStringsEn;
extern const std::vector<StringEntry> kStringsZh;
extern const std::vector<MenuEntry> kMenusEn;
extern const std::vector<MenuEntry> kMenusZh;
extern const std::vector<DialogEntry> kDialogsEn;
extern const std::vector<DialogEntry> kDialogsZh;

}  // namespace res_tables
