/*
 * Works out and remembers the per-user configuration folder and the data folder, and reads and
 * writes config.ini through the profile routines. Both remembered strings share one mutex.
 * ConfigDir runs InitConfigDir with a default title on first use when nothing has set it. Every
 * read and write path comes from ConfigDir, so InitConfigDir has to run before the first config
 * read, or the default folder is used. DataDir is worked out again on each call, and each write
 * first limits the file's mode to the owner.
 */
#include "app/config.h"

#include <sys/stat.h>

#include <cstdlib>
#include <mutex>

#include "platform/files.h"
#include "platform/profile.h"

namespace {

std::mutex g_mutex;  // guards the two strings below
std::string g_config_dir;
std::string g_data_dir_override;

std::string XdgConfigDir(const std::string& title) {
  std::string base;
  // Only an absolute XDG_CONFIG_HOME is used; an unset, empty or relative value falls back to the
  // home folder's .config.
  if (const char* x = getenv("XDG_CONFIG_HOME"); x && *x == '/') {
    base = x;
  } else {
    std::string home = files::HomeDir();
    // With no home folder the empty result makes InitConfigDir settle on the current folder.
    if (home.empty()) return {};
    base = home + "/.config";
  }
  return files::StripTrailingSlash(base) + "/" + title;
}

}  // namespace

void InitConfigDir(const std::string& title, const std::string& override_dir) {
  std::string dir = override_dir.empty() ? XdgConfigDir(title) : override_dir;
  dir = files::StripTrailingSlash(dir);
  // Once initialised, the folder is never empty: a path that is empty or that MakeDirs cannot
  // create becomes ".".
  if (dir.empty() || !files::MakeDirs(dir)) dir = ".";
  // The lock covers only the assignment; the path work and folder creation above run without it.
  std::lock_guard<std::mutex> lock(g_mutex);
  g_config_dir = dir;
}

std::string ConfigDir() {
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!g_config_dir.empty()) return g_config_dir;
  }
  // The lock has to be released first, since InitConfigDir takes the same mutex, which is not
  // recursive.
  InitConfigDir("Zorvix");
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_config_dir;
}

std::string ConfigPath() { return ConfigDir() + "/config.ini"; }

void SetDataDirOverride(const std::string& dir) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_data_dir_override = dir;
}

std::string DataDir() {
  std::string dir;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    dir = g_data_dir_override;
  }
  // The lock is already released here, because this read goes through ConfigPath and may itself
  // initialise ConfigDir under the mutex.
  if (dir.empty()) dir = ReadConfigString(cfg::kDataDir);
  if (dir.empty()) dir = files::HomeDir() + "/ZorvixData";
  dir = files::StripTrailingSlash(dir);
  files::MakeDirs(dir);
  return dir;
}

int ReadConfigInt(const char* section, const char* key, int def) {
  return profile::GetInt(ConfigPath(), section, key, def);
}

int ReadConfigInt(const IntKey& key) { return ReadConfigInt(key.section, key.key, key.def); }

std::string ReadConfigString(const char* section, const char* key, const std::string& def) {
  return profile::GetString(ConfigPath(), section, key, def);
}

std::string ReadConfigString(const StringKey& key) {
  return ReadConfigString(key.section, key.key, key.def);
}

namespace {
// config.ini may hold the account's password: whatever mode an older file
// had, it is the owner's alone before anything is written into it (the
// rewritten file takes the mode of the one it replaces).
std::string OwnerOnlyConfigPath() {
  const std::string path = ConfigPath();
  chmod(path.c_str(), 0600);
  return path;
}
}  // namespace

bool WriteConfigString(const char* section, const char* key, const std::string& value) {
  return profile::WriteString(OwnerOnlyConfigPath(), section, key, value);
}

bool WriteConfigInt(const char* section, const char* key, int value) {
  // Integers are stored as decimal text, which is the form ReadConfigInt reads back from the same
  // file.
  return WriteConfigString(section, key, std::to_string(value));
}

SavedLogin ReadSavedLogin() {
  SavedLogin login;
  // Keys other than user and password are ignored. A repeated key keeps its last value, and a
  // missing one leaves an empty string.
  for (const auto& [k, v] : profile::GetSection(ConfigPath(), "login")) {
    if (k == "user")
      login.user = v;
    else if (k == "password")
      login.password = v;
  }
  return login;
}

bool WriteSavedLogin(const std::string& user, const std::string& password, bool save_password) {
  // The section is always written from this list, so writing without save_password leaves no
  // password entry in [login].
  std::vector<profile::Entry> entries{{"user", user}};
  if (save_password) entries.emplace_back("password", password);
  return profile::WriteSection(OwnerOnlyConfigPath(), "login", entries);
}
