// The per-user configuration folder and file, and the data folder.
//
// ConfigDir: $XDG_CONFIG_HOME/<title>, else ~/.config/<title>, created when
// missing; "." when it cannot be made. It holds config.ini, zorvix.log and
// Zorvix_exception.dmp. DataDir: [env] data_dir, else ~/ZorvixData, created
// when missing. Both can be overridden (command line, tests).
//
// Values are read from config.ini at the moment they are needed.
#pragma once

#include <string>
#include <vector>

#include "app/config_keys.h"

// Chooses ConfigDir for the edition's title text. A non-empty `override_dir`
// wins over the XDG rule. Called once at start-up; later calls replace it.
void InitConfigDir(const std::string& title, const std::string& override_dir = "");

// The configuration folder (initialised with the title "Zorvix" on first use
// when InitConfigDir was not called).
std::string ConfigDir();

// ConfigDir() + "/config.ini".
std::string ConfigPath();

// Forces DataDir to `dir` (command line, tests); "" returns to the normal rule.
void SetDataDirOverride(const std::string& dir);

// The data folder, created when missing, without a trailing "/".
std::string DataDir();

int ReadConfigInt(const char* section, const char* key, int def);
int ReadConfigInt(const IntKey& key);
std::string ReadConfigString(const char* section, const char* key, const std::string& def);
std::string ReadConfigString(const StringKey& key);
bool WriteConfigString(const char* section, const char* key, const std::string& value);
bool WriteConfigInt(const char* section, const char* key, int value);

struct SavedLogin {
  std::string user;
  std::string password;
};

// The [login] section: entries beginning "user=" and "password=". Neither is cut.
SavedLogin ReadSavedLogin();

// Replaces the [login] section with the user and, when `save_password`, the password.
bool WriteSavedLogin(const std::string& user, const std::string& password, bool save_password);
