// Small file-system helpers used across the program.
#pragma once

#include <string>

namespace files {

// Creates `path` and its missing parents (mode 0755). True when it exists afterwards.
bool MakeDirs(const std::string& path);

// The user's home folder: $HOME, else the password database, else "".
std::string HomeDir();

// `path` without one trailing "/" (but "/" stays "/").
std::string StripTrailingSlash(std::string path);

// True when `name` can be used as one path component: not empty, not "." or
// "..", no "/" and no NUL. Names that come from the network must pass this
// before they are joined to a local folder.
bool IsSafeComponent(const std::string& name);

}  // namespace files
