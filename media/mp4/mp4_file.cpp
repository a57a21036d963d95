#include "media/mp4/mp4_file.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

struct PosixFile {
  int fd;
};

int Fd(void* file) { return static_cast<PosixFile*>(file)->fd; }

void* Open(const char* path) {
  int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return nullptr;
  return new PosixFile{fd};
}

bool Write(void* file, const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t n = ::write(Fd(file), p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= size_t(n);
  }
  return true;
}

int64_t Tell(void* file) { return ::lseek(Fd(file), 0, SEEK_CUR); }

bool Seek(void* file, int64_t offset) { return ::lseek(Fd(file), offset, SEEK_SET) == offset; }

bool Truncate(void* file, int64_t size) { return ::ftruncate(Fd(file), size) == 0; }

int Reserve(void* file, int64_t size) {
  if (::fallocate(Fd(file), FALLOC_FL_KEEP_SIZE, 0, size) == 0) return MP4_RESERVED;
  return errno == ENOSPC || errno == EDQUOT || errno == EFBIG ? MP4_RESERVE_NO_SPACE
                                                              : MP4_RESERVE_UNSUPPORTED;
}

bool Close(void* file) {
  PosixFile* f = static_cast<PosixFile*>(file);
  bool ok = ::close(f->fd) == 0;
  delete f;
  return ok;
}

}  // namespace

const Mp4FileOps kPosixFileOps = {Open, Write, Tell, Seek, Truncate, Reserve, Close};
