/*
 * Tests the UI text tables. It checks which language is chosen from the locale environment
 * variables and that the English and Chinese tables cover the same string ids and menus. It also
 * checks that LoadText, DialogControlText and LoadMenu follow the language set with SetUiLanguage.
 * LocaleEnv changes the process environment for one case, and when it goes out of scope it
 * restores each variable's old value or its absence.
 */
#include "res/strings.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace {

// Sets the four locale variables for one case and restores them afterwards.
class LocaleEnv {
 public:
  LocaleEnv(const char* language, const char* lc_all, const char* lc_messages, const char* lang) {
    // The old values are saved before any Set call, because the setters below overwrite the very
    // variables being read.
    for (int i = 0; i < 4; ++i) {
      const char* old = getenv(kNames[i]);
      saved_[i] = old ? old : "";
      // had_ distinguishes an unset variable from one set to an empty string, so the destructor
      // can either unset it or restore it.
      had_[i] = old != nullptr;
    }
    Set("LANGUAGE", language);
    Set("LC_ALL", lc_all);
    Set("LC_MESSAGES", lc_messages);
    Set("LANG", lang);
  }
  ~LocaleEnv() {
    for (int i = 0; i < 4; ++i) Set(kNames[i], had_[i] ? saved_[i].c_str() : nullptr);
  }

 private:
  static void Set(const char* name, const char* v) {
    // A null value unsets the variable; an empty string still leaves it set, which matters for the
    // case that treats an empty value as unset.
    if (v)
      setenv(name, v, 1);
    else
      unsetenv(name);
  }
  static constexpr const char* kNames[4] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
  std::string saved_[4];
  bool had_[4];
};

TEST(StringsTest, LanguageComesFromTheFirstVariableThatIsSet) {
  // The cases show the precedence LANGUAGE, LC_ALL, LC_MESSAGES, LANG. The first non-empty
  // variable decides even when it is not Chinese, so C in LC_ALL beats zh_CN in LANG. Anything not
  // Chinese, such as de_DE, gives English.
  struct Case {
    const char *language, *lc_all, *lc_messages, *lang;
    UiLanguage want;
  } cases[] = {
      {nullptr, nullptr, nullptr, nullptr, UiLanguage::English},
      {nullptr, nullptr, nullptr, "zh_CN.UTF-8", UiLanguage::Chinese},
      {nullptr, nullptr, nullptr, "en_US.UTF-8", UiLanguage::English},
      {nullptr, "C", nullptr, "zh_CN.UTF-8", UiLanguage::English},
      {"zh_TW:en", "en_US.UTF-8", nullptr, nullptr, UiLanguage::Chinese},
      {"", nullptr, "zh_CN", "en_US", UiLanguage::Chinese},  // an empty variable counts as unset
      {nullptr, nullptr, "de_DE", "zh_CN", UiLanguage::English},
  };
  for (const auto& c : cases) {
    // env is destroyed at the end of each iteration, so each case starts from the original
    // environment.
    LocaleEnv env(c.language, c.lc_all, c.lc_messages, c.lang);
    EXPECT_EQ(DetectUiLanguage(), c.want)
        << (c.language ? c.language : "-") << " " << (c.lc_all ? c.lc_all : "-") << " "
        << (c.lc_messages ? c.lc_messages : "-") << " " << (c.lang ? c.lang : "-");
  }
}

TEST(StringsTest, BothTablesHoldTheSameIds) {
  // Ids 102 through 145, except 137, must exist in both tables, and the ids just around that range
  // in neither; scanning 100 to 150 catches an extra id on either side.
  for (int id = 100; id <= 150; ++id) {
    bool en = !LoadTextIn(UiLanguage::English, id).empty();
    bool zh = !LoadTextIn(UiLanguage::Chinese, id).empty();
    EXPECT_EQ(en, zh) << id;
    EXPECT_EQ(en, id >= 102 && id <= 145 && id != 137) << id;
  }
  EXPECT_EQ(LoadMenuIn(UiLanguage::English, IDR_SETTINGS_MENU).size(),
            LoadMenuIn(UiLanguage::Chinese, IDR_SETTINGS_MENU).size());
  EXPECT_EQ(LoadMenuIn(UiLanguage::English, IDR_GROUP_MENU).size(), 3u);
  // An unknown menu id yields an empty menu rather than an error.
  EXPECT_TRUE(LoadMenuIn(UiLanguage::English, 999).empty());
}

TEST(StringsTest, TextsFollowTheChosenLanguage) {
  SetUiLanguage(UiLanguage::Chinese);
  EXPECT_EQ(LoadText(IDS_CONNECTION_BROKEN), "设备已断开连接");
  EXPECT_EQ(DialogControlText(IDD_LOGIN, 1), "登  录");
  EXPECT_EQ(LoadMenu(IDR_SETTINGS_MENU).back().text, "关于(&A)...");
  // The countdown is formatted from the table's own format: the number comes first.
  char text[64];
  // The format comes from the table, so each language decides where the number goes; snprintf with
  // 5 produces the table's own word order.
  snprintf(text, sizeof text, LoadText(IDS_TRY_LATER_FMT).c_str(), 5);
  EXPECT_STREQ(text, "5 秒后重试");

  SetUiLanguage(UiLanguage::English);
  EXPECT_EQ(LoadText(IDS_CONNECTION_BROKEN), "Connection is breaked");
  snprintf(text, sizeof text, LoadText(IDS_TRY_LATER_FMT).c_str(), 5);
  EXPECT_STREQ(text, "Try 5 seconds later.");
  // 137 is a gap inside the id range and 99999 lies outside it; both load as empty text.
  EXPECT_EQ(LoadText(137), "");
  EXPECT_EQ(LoadText(99999), "");
}

}  // namespace
