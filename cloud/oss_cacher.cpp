/*
 * Maps a camera's slots to object keys and to files under the cache root, refuses any path that
 * could leave that root, reports a file as cached, known missing or absent, and decrypts frames
 * with DES-CBC. Only the once flag changes after construction; it makes the first CheckCached
 * sweep the camera's leftover ".tmp" files.
 */
#include "cloud/oss_cacher.h"

// The low-level DES calls: OpenSSL 3 keeps the DES ciphers of its EVP layer in
// the legacy provider, while these stay available (deprecated).
#define OPENSSL_SUPPRESS_DEPRECATED 1
#include <openssl/des.h>
#include <strings.h>
#include <sys/stat.h>
#include <time.h>

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "base/log.h"
#include "cloud/object_download.h"
#include "cloud/store_signing.h"
#include "platform/files.h"

namespace {

// Twice the longest a download may take: a younger ".tmp" may still be written.
constexpr int64_t kStaleTemporarySec = 2 * kStoreTransferTimeoutSec;

bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// Every "/"-separated part of `path` after the leading "/" is a plain name.
bool IsPlainRelativePath(const std::string& path) {
  if (path.size() < 2 || path[0] != '/') return false;
  size_t from = 1;
  // Running up to path.size() inclusive also checks the empty part after a trailing slash: "/a/"
  // hands "a" and then "" to IsSafeComponent.
  while (from <= path.size()) {
    size_t slash = path.find('/', from);
    std::string part =
        path.substr(from, slash == std::string::npos ? std::string::npos : slash - from);
    if (!files::IsSafeComponent(part)) return false;
    if (slash == std::string::npos) break;
    from = slash + 1;
  }
  return true;
}

}  // namespace

COssCacher::COssCacher(const DeviceRecord& record, std::string cache_root)
    : uuid_(record.uuid),
      des_key_(record.des_key),
      cache_root_(files::StripTrailingSlash(std::move(cache_root))) {}

int COssCacher::Decrypt(const uint8_t* in, int length, uint8_t* out) const {
  if (!in || length <= 0 || des_key_.empty()) return -1;
  DES_cblock key = {0};
  memcpy(key, des_key_.data(), des_key_.size() < 8 ? des_key_.size() : 8);
  DES_key_schedule schedule;
  DES_set_key_unchecked(&key, &schedule);
  DES_cblock iv;
  memcpy(iv, kCloudMediaIv, sizeof iv);
  // For length 13, 8 bytes are decrypted directly and the 5 left are zero-padded into one block
  // written at out + 8, so out needs 16 bytes. DES_ncbc_encrypt advances iv, so that block
  // continues the same chain.
  const long whole = length & ~7L;
  if (whole > 0) DES_ncbc_encrypt(in, out, whole, &schedule, &iv, DES_DECRYPT);
  if (whole < length) {
    uint8_t last[8] = {0};
    memcpy(last, in + whole, static_cast<size_t>(length - whole));
    DES_ncbc_encrypt(last, out + whole, 8, &schedule, &iv, DES_DECRYPT);
  }
  return length;
}

int COssCacher::ObjectKey(int64_t slot_time, std::string* out) const {
  // Integer division drops the seconds past the five-second grid counted from 1970: 1003 becomes
  // 1000. The key then follows the process's local time zone.
  time_t t = static_cast<time_t>(slot_time / kSlotSeconds * kSlotSeconds);
  struct tm tm {};
  localtime_r(&t, &tm);
  char text[64];
  snprintf(text, sizeof text, "/%d/%02d/%02d/%02d/%02d-%02d.data", tm.tm_year + 1900, tm.tm_mon + 1,
           tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
  *out = "/" + uuid_ + text;
  return 0;
}

bool COssCacher::LocalPath(const std::string& key_or_url, std::string* out) const {
  std::string path = key_or_url;
  // The case-insensitive "http" prefix also catches "https"; the query is dropped, and a URL
  // without a path yields "", which the check below refuses.
  if (strncasecmp(key_or_url.c_str(), "http", 4) == 0) {
    bool valid = false;
    path = UrlPath(key_or_url, &valid);
    if (!valid) return false;
  }
  if (!IsPlainRelativePath(path)) return false;
  *out = cache_root_ + path;
  return true;
}

int COssCacher::RemoveStaleTemporaries(int64_t age_sec) const {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path folder = fs::path(cache_root_) / uuid_;
  // An empty uuid would make the folder the cache root itself, so the sweep is skipped.
  if (uuid_.empty() || !fs::is_directory(folder, ec)) return 0;
  const auto now = fs::file_time_type::clock::now();
  int removed = 0;
  // increment(ec) clears the code on success, so an entry that fails is skipped, while a failing
  // step ends the walk.
  for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file(ec) || it->path().extension() != ".tmp") continue;
    const auto written = it->last_write_time(ec);
    if (ec || now - written < std::chrono::seconds(age_sec)) continue;
    if (fs::remove(it->path(), ec)) ++removed;
  }
  if (removed > 0)
    LogPrint(LOG_MILESTONE, stdout, "COssCacher", "%s: %d stale download(s) removed\n",
             uuid_.c_str(), removed);
  return removed;
}

int COssCacher::CheckCached(const std::string& local_path) const {
  // At most one sweep per cacher, with the 16-second threshold, before the first answer.
  std::call_once(swept_, [this] { RemoveStaleTemporaries(kStaleTemporarySec); });
  if (Exists(local_path)) return 0;
  if (Exists(local_path + ".nofile")) return 404;
  return -1;
}
