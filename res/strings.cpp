/*
 * Picks the language once from the environment unless SetUiLanguage chose it, then serves texts,
 * menus and dialog texts by a linear search of the English or Chinese tables. An unknown id gives
 * an empty result rather than an error.
 */
#include "res/strings.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "res/string_tables.h"

namespace {

// Holds the UiLanguage as an int so that one atomic can also mark the unchosen state.
std::atomic<int> g_language{-1};  // -1: not chosen yet

template <typename Table>
const Table& Pick(UiLanguage lang, const Table& en, const Table& zh) {
  return lang == UiLanguage::Chinese ? zh : en;
}

}  // namespace

UiLanguage DetectUiLanguage() {
  for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* v = getenv(name);
    if (v == nullptr || *v == '\0') continue;
    // Only the first set, non-empty variable counts: with LC_ALL empty and LC_MESSAGES=zh_CN.UTF-8
    // the result is Chinese even if LANG names English.
    return strncmp(v, "zh", 2) == 0 ? UiLanguage::Chinese : UiLanguage::English;
  }
  return UiLanguage::English;
}

UiLanguage CurrentUiLanguage() {
  int v = g_language.load();
  if (v < 0) {
    v = static_cast<int>(DetectUiLanguage());
    g_language = v;
  }
  return static_cast<UiLanguage>(v);
}

void SetUiLanguage(UiLanguage lang) { g_language = static_cast<int>(lang); }

std::string LoadTextIn(UiLanguage lang, int id) {
  for (const auto& s : Pick(lang, res_tables::kStringsEn, res_tables::kStringsZh))
    if (s.id == id) return std::string(s.text);
  return {};
}

std::string LoadText(int id) { return LoadTextIn(CurrentUiLanguage(), id); }

std::vector<MenuItem> LoadMenuIn(UiLanguage lang, int id) {
  for (const auto& m : Pick(lang, res_tables::kMenusEn, res_tables::kMenusZh))
    if (m.id == id) return m.items;
  return {};
}

std::vector<MenuItem> LoadMenu(int id) { return LoadMenuIn(CurrentUiLanguage(), id); }

std::vector<DialogText> LoadDialogTextsIn(UiLanguage lang, int dialog_id) {
  for (const auto& d : Pick(lang, res_tables::kDialogsEn, res_tables::kDialogsZh))
    if (d.id == dialog_id) return d.texts;
  return {};
}

std::vector<DialogText> LoadDialogTexts(int dialog_id) {
  return LoadDialogTextsIn(CurrentUiLanguage(), dialog_id);
}

std::string DialogControlText(int dialog_id, int control) {
  for (const auto& t : LoadDialogTexts(dialog_id))
    if (t.control == control) return std::string(t.text);
  return {};
}
