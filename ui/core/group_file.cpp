/*
 * Builds the per-account group file path, reads a file whole, and replaces a file by writing a
 * temporary sibling, syncing it and renaming it over the target.
 */
#include "ui/core/group_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

std::string GroupFileName(const std::string& account) {
  std::string name = account;
  for (char& c : name) {
    const unsigned char u = static_cast<unsigned char>(c);
    // For example, "a/b" becomes "a_b-group.txt".
    if (c == '/' || c == '\\' || u < 0x20 || u == 0x7F) c = '_';
  }
  return name + "-group.txt";
}

std::string GroupFilePath(const std::string& dir, const std::string& account) {
  return dir + "/" + GroupFileName(account);
}

bool ReadWholeFile(const std::string& path, std::string* text) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  std::ostringstream s;
  s << f.rdbuf();
  // Only a stream error counts as failure; an empty file gives an empty text.
  if (f.bad()) return false;
  *text = s.str();
  return true;
}

namespace {

bool Fail(std::string* error, const std::string& what) {
  if (error) *error = what + ": " + strerror(errno);
  return false;
}

}  // namespace

bool ReplaceFile(const std::string& path, const std::string& text, std::string* error) {
  // mkstemp fills in the XXXXXX in place and creates the file beside the target, so the later
  // rename stays within one folder.
  std::string tmp = path + ".XXXXXX";
  const int fd = mkstemp(tmp.data());
  if (fd < 0) return Fail(error, path);
  auto give_up = [&](const std::string& what) {
    // errno is saved across close and unlink so that the message reports the first failure.
    const int saved = errno;
    close(fd);
    unlink(tmp.c_str());
    errno = saved;
    return Fail(error, what);
  };
  // The old file's permissions carry over; a new file keeps mkstemp's 0600.
  struct stat st;
  if (stat(path.c_str(), &st) == 0) fchmod(fd, st.st_mode & 07777);
  const char* p = text.data();
  size_t left = text.size();
  while (left > 0) {
    const ssize_t n = write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    // A write of zero bytes would loop forever, so it is reported as a full disk.
    if (n == 0) errno = ENOSPC;
    if (n <= 0) return give_up(path);
    p += n;
    left -= static_cast<size_t>(n);
  }
  if (fsync(fd) != 0) return give_up(path);
  if (close(fd) != 0 || rename(tmp.c_str(), path.c_str()) != 0) {
    const int saved = errno;
    unlink(tmp.c_str());
    errno = saved;
    return Fail(error, path);
  }
  return true;
}
