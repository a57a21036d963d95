/*
 * Holds small, independent POSIX file-system helpers: creating a directory and its parents,
 * finding the home folder, trimming a path and checking one path component. None of them keeps any
 * state.
 */
#include "platform/files.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace files {

bool MakeDirs(const std::string& path) {
  if (path.empty()) return false;
  std::string partial;
  size_t pos = 0;
  while (pos != std::string::npos) {
    // The search starts at pos + 1, so the leading "/" of an absolute path never splits it: "/a/b"
    // creates "/a" and then "/a/b".
    pos = path.find('/', pos + 1);
    partial = path.substr(0, pos);
    if (partial.empty()) continue;
    if (mkdir(partial.c_str(), 0755) != 0 && errno != EEXIST) return false;
  }
  struct stat st;
  // mkdir also reports EEXIST when a plain file has the name, so this stat confirms the result is
  // a directory.
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string HomeDir() {
  if (const char* h = getenv("HOME"); h && *h) return h;
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
  return {};
}

std::string StripTrailingSlash(std::string path) {
  if (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

bool IsSafeComponent(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

}  // namespace files
