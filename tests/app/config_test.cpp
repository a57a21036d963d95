/*
 * Tests for start-up configuration. It covers the edition read from app.conf, the choice of config
 * folder, the data folder, and the saved login. It also covers InitInstance's start-up order,
 * driven through replaceable hooks. InitConfigDir sets a process-wide folder that ConfigPath,
 * DataDir and the saved-login functions then use, so it must be called before them. Environment
 * variables changed by a test are restored at its end.
 */
#include "app/config.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

#include "app/edition.h"
#include "app/startup.h"
#include "base/log.h"
#include "temp_dir.h"

namespace {

// Only a [ui] logo equal to "lumivale", ignoring case in section, key and value, switches to
// 116/152. A longer value, the same key under [env], or no file keep 117/151.
TEST(EditionTest, LogoChoosesTitleAndIcon) {
  TempDir dir;
  struct Case {
    const char* content;  // nullptr: no app.conf at all
    int title, icon;
  } cases[] = {
      {nullptr, 117, 151},
      {"[ui]\n", 117, 151},
      {"[ui]\nlogo=lumivale\n", 116, 152},
      {"[UI]\nLOGO=LUMIVALE\n", 116, 152},
      {"[ui]\nlogo=LumiVale\n", 116, 152},
      {"[ui]\nlogo=lumivale2\n", 117, 151},
      {"[env]\nlogo=lumivale\n", 117, 151},
  };
  for (const auto& c : cases) {
    std::string path = dir.file("app.conf");
    // The file is removed before each case so the nullptr case really has no app.conf.
    std::remove(path.c_str());
    if (c.content) WriteFile(path, c.content);
    Edition e = ReadEdition(path);
    EXPECT_EQ(e.title_id, c.title) << (c.content ? c.content : "(none)");
    EXPECT_EQ(e.icon_id, c.icon) << (c.content ? c.content : "(none)");
  }
}

// The folder is XDG_CONFIG_HOME/<name>, else HOME/.config/<name>, else "." when it cannot be
// created. An explicit override wins and loses its trailing "/".
TEST(ConfigDirTest, FollowsXdgThenHomeThenCurrentFolder) {
  TempDir dir;
  std::string old_home = getenv("HOME") ? getenv("HOME") : "";
  std::string old_xdg = getenv("XDG_CONFIG_HOME") ? getenv("XDG_CONFIG_HOME") : "";

  setenv("XDG_CONFIG_HOME", dir.file("xdg").c_str(), 1);
  InitConfigDir("Lumivale");
  EXPECT_EQ(ConfigDir(), dir.file("xdg/Lumivale"));
  struct stat st;
  // The chosen folder is created, not just named.
  EXPECT_EQ(stat(ConfigDir().c_str(), &st), 0);

  unsetenv("XDG_CONFIG_HOME");
  setenv("HOME", dir.path().c_str(), 1);
  InitConfigDir("Zorvix");
  EXPECT_EQ(ConfigDir(), dir.file(".config/Zorvix"));

  setenv("HOME", "/proc/no-such-home", 1);  // cannot be created
  InitConfigDir("Zorvix");
  EXPECT_EQ(ConfigDir(), ".");

  InitConfigDir("Zorvix", dir.file("override/"));
  EXPECT_EQ(ConfigDir(), dir.file("override"));

  setenv("HOME", old_home.c_str(), 1);
  // XDG_CONFIG_HOME is only set back if it had a value, so it stays unset otherwise.
  if (!old_xdg.empty()) setenv("XDG_CONFIG_HOME", old_xdg.c_str(), 1);
}

TEST(ConfigTest, DataDirAndSavedLogin) {
  TempDir dir;
  InitConfigDir("Zorvix", dir.file("cfg"));
  SetDataDirOverride("");
  WriteFile(ConfigPath(), "[env]\ndata_dir=" + dir.file("media/") + "\n");
  // The configured data_dir loses its trailing "/" and is created. An override set with
  // SetDataDirOverride wins until it is cleared with "".
  EXPECT_EQ(DataDir(), dir.file("media"));
  struct stat st;
  EXPECT_EQ(stat(dir.file("media").c_str(), &st), 0);
  SetDataDirOverride(dir.file("cli"));
  EXPECT_EQ(DataDir(), dir.file("cli"));
  SetDataDirOverride("");

  // Long names and passwords are kept whole.
  std::string user = "a.very.long.account.name@example-mail-provider.com";
  std::string password = "p@ssw0rd-that-is-longer-than-thirty-one-characters";
  ASSERT_TRUE(WriteSavedLogin(user, password, true));
  SavedLogin saved = ReadSavedLogin();
  EXPECT_EQ(saved.user, user);
  EXPECT_EQ(saved.password, password);
  // With the last argument false, the password is stored as empty.
  ASSERT_TRUE(WriteSavedLogin(user, password, false));
  EXPECT_EQ(ReadSavedLogin().password, "");
  // The raw config value keeps its "/", so the trimming happens only in DataDir.
  EXPECT_EQ(ReadConfigString(cfg::kDataDir), dir.file("media/"));  // other sections survive
}

// InitInstance runs the hooks in a fixed order. It starts the account service with the [env] test
// flag, sets the cache root to the data folder, signs in, and opens the main window. Title, icon,
// idle limit and user name come from app.conf and the config file.
TEST(StartupTest, SequenceSignsInWithSavedCredentialsOrAsksTheDialog) {
  TempDir dir;
  StartupOptions options;
  options.app_conf = dir.file("app.conf");
  options.config_dir = dir.file("cfg");
  options.data_dir = dir.file("data");
  WriteFile(options.app_conf, "[ui]\nlogo=lumivale\n");

  std::vector<std::string> steps;
  StartupHooks hooks;
  hooks.init_account_service = [&](int test) {
    steps.push_back("service test=" + std::to_string(test));
    return true;
  };
  hooks.set_cache_root = [&](const std::string& root) { steps.push_back("cache " + root); };
  hooks.sign_in = [&](const std::string& u, const std::string& p) {
    steps.push_back("sign in " + u);
    return p == "good" ? 0 : 401;
  };
  hooks.run_login_dialog = [&] {
    steps.push_back("dialog");
    return false;
  };
  hooks.create_main_window = [&] {
    steps.push_back("window");
    return true;
  };

  // Saved credentials that work: no dialog.
  InitConfigDir("x", options.config_dir);
  WriteFile(ConfigPath(), "[env]\ntest=1\nmax_idle_time=480\n[login]\nuser=bob\npassword=good\n");
  ASSERT_TRUE(InitInstance(options, hooks));
  EXPECT_EQ(steps, (std::vector<std::string>{"service test=1", "cache " + options.data_dir,
                                             "sign in bob", "window"}));
  EXPECT_EQ(App().title_id, 116);
  EXPECT_EQ(App().icon_id, 152);
  EXPECT_EQ(App().idle_limit_sec, 480);
  EXPECT_EQ(App().user_name, "bob");
  // Start-up writes its log file into the config folder.
  std::string log = ReadFile(options.config_dir + "/zorvix.log");
  EXPECT_NE(log.find("[CZorvixApp::InitInstance] Quarn server inited.\n"), std::string::npos);
  EXPECT_NE(log.find("Logged in\n"), std::string::npos);

  // A user without a password: the dialog, and cancelling it ends start-up.
  steps.clear();
  // A saved user without a password skips sign-in and opens the dialog. The dialog hook returns
  // false, so InitInstance fails.
  WriteFile(ConfigPath(), "[login]\nuser=bob\n");
  EXPECT_FALSE(InitInstance(options, hooks));
  EXPECT_EQ(steps.back(), "dialog");

  // An unreachable service ends start-up with message 136 / caption 105.
  int shown_text = 0, shown_caption = 0;
  // When the account service cannot start, show_error is called and InitInstance returns false.
  hooks.init_account_service = [](int) { return false; };
  hooks.show_error = [&](int text, int caption) {
    shown_text = text;
    shown_caption = caption;
  };
  EXPECT_FALSE(InitInstance(options, hooks));
  EXPECT_EQ(shown_text, 136);
  EXPECT_EQ(shown_caption, 105);
  LogInit(0, nullptr, 0);
}

}  // namespace
