/*
 * Works out the user's locale from the environment and finds skin images by name. The search tries
 * the locale folder, then a folder for the language alone, then the skin folder itself.
 * SkinBitmapLoader caches each decoded file by its full path, and failures are cached as null, so
 * a missing file is tried on disk only once. Load then takes from that cache the bitmap that
 * Resolve just put there.
 */
#include "ui/core/skin_loader.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

// Keeps what comes before the first ':' and then cuts at the first '.' or '@'. "en_US.UTF-8@euro"
// therefore gives "en-US". An empty result, "C" or "POSIX" gives "".
std::string LocaleNameFromEnv(const std::string& value) {
  std::string v = value.substr(0, value.find(':'));
  v = v.substr(0, v.find_first_of(".@"));
  if (v.empty() || v == "C" || v == "POSIX") return "";
  std::replace(v.begin(), v.end(), '_', '-');
  return v;
}

// Stops at the first variable that is set, even when it names the C locale. A LANGUAGE of "C"
// therefore gives "" without LANG being looked at.
std::string UserLocaleName() {
  for (const char* var : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* v = std::getenv(var);
    if (v && *v) return LocaleNameFromEnv(v);
  }
  return "";
}

namespace {

// The suffix test ignores case, so "logo.BMP" also counts as already having the extension.
bool EndsWithBmp(const std::string& name) {
  return name.size() >= 4 && strcasecmp(name.c_str() + name.size() - 4, ".bmp") == 0;
}

bool IsDirectory(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

SkinBitmapLoader::SkinBitmapLoader(std::string folder, std::string locale)
    : folder_(std::move(folder)), locale_(std::move(locale)) {}

// The path is relative to the working directory when folder_ is empty. `used` is written only for
// a non-null bitmap, so callers can test the pointer and then read the path.
SkinBitmapPtr SkinBitmapLoader::TryFile(const std::string& relative, std::string* used) {
  const std::string path = folder_.empty() ? relative : folder_ + "/" + relative;
  auto it = cache_.find(path);
  if (it == cache_.end()) it = cache_.emplace(path, ReadBmpFile(path)).first;
  if (it->second && used) *used = path;
  return it->second;
}

// The first sub-folder (sorted by name, so the choice does not depend on the
// file system) whose name begins with the language code; the bare code when
// there is none.
std::string SkinBitmapLoader::LanguageFolder(const std::string& language) {
  std::vector<std::string> names;
  // Matches by prefix, so "zh" matches both "zh-CN" and "zh-TW"; the smallest name wins. If the
  // folder cannot be opened, the bare language code is returned.
  if (DIR* dir = opendir(folder_.empty() ? "." : folder_.c_str())) {
    while (dirent* e = readdir(dir)) {
      std::string name = e->d_name;
      if (name == "." || name == ".." || name.compare(0, language.size(), language) != 0) continue;
      if (IsDirectory((folder_.empty() ? "." : folder_) + "/" + name)) names.push_back(name);
    }
    closedir(dir);
  }
  if (names.empty()) return language;
  return *std::min_element(names.begin(), names.end());
}

// Example: locale "zh-CN" and name "mode_live" try "zh-CN/mode_live.bmp", then
// LanguageFolder("zh")'s folder, then "mode_live.bmp". When step 2 picks "zh-CN" again, the cached
// null answers at once. A locale starting with '-' skips step 2.
std::string SkinBitmapLoader::Resolve(const std::string& name) {
  const std::string base = EndsWithBmp(name) ? name.substr(0, name.size() - 4) : name;
  const std::string file = base + ".bmp";
  std::string used;
  if (!locale_.empty() && TryFile(locale_ + "/" + file, &used)) return used;
  const size_t dash = locale_.find('-');
  if (dash != std::string::npos && dash >= 1) {
    const std::string folder = LanguageFolder(locale_.substr(0, dash));
    if (TryFile(folder + "/" + file, &used)) return used;
  }
  if (TryFile(file, &used)) return used;
  return "";
}

SkinBitmapPtr SkinBitmapLoader::Load(const std::string& name) {
  const std::string path = Resolve(name);
  if (path.empty()) return nullptr;
  // Resolve has just cached the bitmap under this path, so this lookup never decodes the file
  // again.
  return cache_[path];
}

// rfind("zh", 0) == 0 is a prefix test. A Chinese interface with "en-US" gives "zh-CN", and an
// English one with "zh-TW" gives "en-US". When the two agree, including an empty locale with an
// English interface, the user locale is returned unchanged.
std::string SkinLocale(bool chinese_ui, const std::string& user_locale) {
  const bool chinese_locale = user_locale.rfind("zh", 0) == 0;
  if (chinese_ui == chinese_locale) return user_locale;
  return chinese_ui ? "zh-CN" : "en-US";
}
