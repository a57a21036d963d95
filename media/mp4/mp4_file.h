// The few file operations the MP4 writer needs, as a table so that tests can
// put a simulated full disk under the writer.
//
// Writes are unbuffered: when `write` reports success the bytes are in the
// file, so the writer's tables never describe bytes a later flush could lose.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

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

  // What keeps a recording rebuildable after a crash (mp4_journal.h). Null
  // in a table without them (the tests' simulated disks): no journal then.
  // Forces the bytes written so far onto the disk.
  bool (*sync)(void* file);
  // Creates or truncates `path` and holds an exclusive lock on it until it
  // is closed (or the process dies), so that no other process takes a
  // running recording for a crashed one. Null on failure.
  void* (*open_locked)(const char* path);
  bool (*remove)(const char* path);
};

// Plain POSIX files.
extern const Mp4FileOps kPosixFileOps;

// For the repair of a crashed recording, on POSIX files:
// Opens an existing file for reading and writing, without cutting it.
void* Mp4OpenExisting(const char* path);
// Opens an existing file and takes its exclusive lock if no one holds it.
// Null when it cannot be opened or another process holds the lock.
void* Mp4OpenUnlocked(const char* path);
// The whole file's bytes; false when it cannot be read.
bool Mp4ReadFile(void* file, std::vector<uint8_t>* out);
int64_t Mp4FileSize(void* file);
// `size` bytes at `offset`; false when the file holds fewer.
bool Mp4ReadAt(void* file, int64_t offset, void* out, size_t size);
