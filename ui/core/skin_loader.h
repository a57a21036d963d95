// Finding and loading a skin image by name (LoadSkinBitmap).
//
// A skin can ship translated button images in locale or language sub-folders
// beside its default images. For a name, with or without ".bmp", the first
// file that loads wins, in this order (all relative to the skin folder):
//   1. <locale>/<base>.bmp                e.g. zh-CN/mode_live.bmp
//   2. for a locale "ll-RR": the first sub-folder whose name begins with "ll"
//      (names in sorted order), or a folder named "ll" when there is none
//   3. <base>.bmp
#pragma once

#include <map>
#include <string>

#include "ui/core/skin_bitmap.h"

// The user's locale as a name like "zh-CN" or "en-US", from the first of
// LANGUAGE, LC_ALL, LC_MESSAGES and LANG that is set and not empty ("" for
// the C and POSIX locales).
std::string UserLocaleName();

// The same for one variable's value: "zh_CN.UTF-8" gives "zh-CN"; a list
// ("zh_CN:en") gives its first entry.
std::string LocaleNameFromEnv(const std::string& value);

class SkinBitmapLoader {
 public:
  SkinBitmapLoader(std::string folder, std::string locale);

  // The image for `name`, or null when no candidate loads. A file is decoded
  // once; later requests for it share the bitmap.
  SkinBitmapPtr Load(const std::string& name);

  // The path that Load takes for `name`, "" when none loads.
  std::string Resolve(const std::string& name);

  const std::string& folder() const { return folder_; }
  const std::string& locale() const { return locale_; }

 private:
  SkinBitmapPtr TryFile(const std::string& relative, std::string* used);
  std::string LanguageFolder(const std::string& language);

  std::string folder_;  // the description's folder, "" for the working directory
  std::string locale_;
  std::map<std::string, SkinBitmapPtr> cache_;  // by path; null for files that failed
};

// The locale whose image folders a skin uses: the user's locale, unless the
// interface shows the other language than that locale names, then the
// interface language's usual locale ("zh-CN" or "en-US").
std::string SkinLocale(bool chinese_ui, const std::string& user_locale);
