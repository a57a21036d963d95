// The few file operations the MP4 writer needs, as a table so that tests can
// put a simulated full disk under the writer.
//
// Writes are unbuffered: when `write` reports success the bytes are in the
// file, so the writer's tables never describe bytes a later flush could lose.
#pragma once

#include <cstddef>
#include <cstdint>

enum : int {
  MP4_RESERVED = 0,
  MP4_RESERVE_UNSUPPORTED = 1,
  MP4_RESERVE_NO_SPACE = -1,
};

struct Mp4FileOps {
  // Creates or truncates `path` for writing ("wb"). Null on failure.
  void* (*open)(const char* path);
  // Writes all `size` bytes at the current position, or returns false.
  bool (*write)(void* file, const void* data, size_t size);
  int64_t (*tell)(void* file);
  bool (*seek)(void* file, int64_t offset);
  // Cuts the file to `size` bytes (after a write that failed half-way).
  bool (*truncate)(void* file, int64_t size);
  // Keeps disk blocks up to `size` bytes without changing the file's length,
  // so the closing boxes still fit when the disk fills. MP4_RESERVED,
  // MP4_RESERVE_UNSUPPORTED (the file system cannot), or MP4_RESERVE_NO_SPACE.
  int (*reserve)(void* file, int64_t size);
  // Closes; false when the last bytes could not be stored.
  bool (*close)(void* file);
};

// Plain POSIX files.
extern const Mp4FileOps kPosixFileOps;
