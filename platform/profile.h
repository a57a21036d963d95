// The INI ("profile") files: config.ini, app.conf and the skin's gui.desc.
//
// What callers rely on:
//   - section and key names compare without case;
//   - the file is read every time a value is asked for (nothing is cached), so
//     an edit made while the program runs takes effect at the next read;
//   - an absent key gives the caller's default.
// Writes replace the file atomically (temporary file, fsync, rename), so a
// crash never leaves a half-written file. Files we create get mode 0600
// because config.ini may hold a password; an existing file keeps its mode.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace profile {

// One "key=value" line of a section, in file order.
using Entry = std::pair<std::string, std::string>;

// The value of `key` in `section`, blanks around it removed and one pair of
// surrounding quotes stripped; nullopt when the file, section or key is absent.
std::optional<std::string> GetString(const std::string& path, const std::string& section,
                                     const std::string& key);

// Like GetString, with `def` for an absent key.
std::string GetString(const std::string& path, const std::string& section, const std::string& key,
                      const std::string& def);

// Integer read: optional blanks, an optional sign, then the leading decimal
// digits ("12abc" gives 12, "abc" and "" give 0). `def` only when the key is absent.
int GetInt(const std::string& path, const std::string& section, const std::string& key, int def);

// Every "key=value" line of the section (comment and blank lines left out);
// empty when the section is absent.
std::vector<Entry> GetSection(const std::string& path, const std::string& section);

// Sets one key, creating the file and the section when needed. Returns false
// when the file cannot be written.
bool WriteString(const std::string& path, const std::string& section, const std::string& key,
                 const std::string& value);

// Removes one key (true also when it was not there).
bool DeleteKey(const std::string& path, const std::string& section, const std::string& key);

// Replaces the whole content of a section with `entries` (the section is
// created at the end of the file when absent).
bool WriteSection(const std::string& path, const std::string& section,
                  const std::vector<Entry>& entries);

// Parses integer text the way GetInt does. Exposed for the other readers of
// numbers in profile-like text (the skin description).
int ParseInt(const std::string& text);

}  // namespace profile
