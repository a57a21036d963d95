/*
 * Builds a file path from the data folder, the cleaned uuid, a fourteen-digit local-time stamp and
 * the extension.
 */
#include "media/record/media_file_name.h"

#include <cstdio>

namespace {

std::string SafeUuid(const std::string& uuid) {
  std::string out = uuid;
  for (char& c : out) {
    unsigned char u = static_cast<unsigned char>(c);
    if (c == '/' || c == '\\' || u < 0x20 || u == 0x7F) c = '_';
  }
  // Only the first character changes, so ".." becomes "_." and no longer names the parent folder.
  if (!out.empty() && out[0] == '.') out[0] = '_';
  return out;
}

}  // namespace

std::string MediaFileName(const std::string& data_dir, const std::string& uuid, time_t when,
                          const char* extension) {
  struct tm t = {};
  localtime_r(&when, &t);
  char stamp[32];
  snprintf(stamp, sizeof stamp, "%04d%02d%02d%02d%02d%02d", t.tm_year + 1900, t.tm_mon + 1,
           t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
  return data_dir + "/" + SafeUuid(uuid) + "-" + stamp + extension;
}
