/*
 * Fills the writer's file-operation table with POSIX descriptors, each handle a heap PosixFile
 * that Close frees, and adds helpers for repairing a crashed recording. Open and OpenLocked create
 * or truncate, while OpenLocked and Mp4OpenUnlocked also take a non-blocking exclusive flock.
 * Reads use pread at explicit offsets, so the file position is left alone.
 */
#include "media/mp4/mp4_file.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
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
    // write may store fewer bytes than asked, so the loop resumes after them. EINTR retries, and
    // an error or a zero-byte write returns false with the position after the stored part.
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
  // FALLOC_FL_KEEP_SIZE allocates blocks without moving the end of file. Full-disk, quota and
  // file-size errors map to no space; any other errno maps to unsupported.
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

bool Sync(void* file) { return ::fdatasync(Fd(file)) == 0; }

void* OpenLocked(const char* path) {
  int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return nullptr;
  // LOCK_NB makes a lock held by another process fail at once instead of waiting. The descriptor
  // is closed so the failed open keeps nothing.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return nullptr;
  }
  return new PosixFile{fd};
}

bool Remove(const char* path) { return ::unlink(path) == 0; }

}  // namespace

const Mp4FileOps kPosixFileOps = {Open,    Write, Tell, Seek,       Truncate,
                                  Reserve, Close, Sync, OpenLocked, Remove};

void* Mp4OpenExisting(const char* path) {
  int fd = ::open(path, O_RDWR | O_CLOEXEC);
  if (fd < 0) return nullptr;
  return new PosixFile{fd};
}

void* Mp4OpenUnlocked(const char* path) {
  void* file = Mp4OpenExisting(path);
  if (file != nullptr && ::flock(Fd(file), LOCK_EX | LOCK_NB) != 0) {
    Close(file);
    return nullptr;
  }
  return file;
}

int64_t Mp4FileSize(void* file) {
  struct stat st;
  return ::fstat(Fd(file), &st) == 0 ? int64_t(st.st_size) : -1;
}

bool Mp4ReadFile(void* file, std::vector<uint8_t>* out) {
  const int64_t size = Mp4FileSize(file);
  if (size < 0) return false;
  out->resize(size_t(size));
  size_t done = 0;
  while (done < out->size()) {
    ssize_t n = ::pread(Fd(file), out->data() + done, out->size() - done, off_t(done));
    if (n < 0 && errno == EINTR) continue;
    // Stops at end of file or on a read error; the vector is then shrunk to the bytes actually
    // read.
    if (n <= 0) break;
    done += size_t(n);
  }
  out->resize(done);
  return true;
}

bool Mp4ReadAt(void* file, int64_t offset, void* out, size_t size) {
  char* p = static_cast<char*>(out);
  while (size > 0) {
    ssize_t n = ::pread(Fd(file), p, size, off_t(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    offset += n;
    size -= size_t(n);
  }
  return true;
}
