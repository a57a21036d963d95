// A bounded message queue between threads: a ring buffer of bytes guarded by
// a mutex. A writer waits while its message does not fit; a reader waits
// until a whole message is there, its time-out ends, or Wake is called.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

class CMsgQueue {
 public:
  // The cloud player's queues hold 1024 bytes: 32 commands of 32 bytes, or
  // 128 download requests of 8 bytes. Writers are never more than a few
  // messages ahead of the reader, so the bound is never a limit in practice.
  static constexpr size_t kDefaultCapacity = 1024;

  explicit CMsgQueue(size_t capacity = kDefaultCapacity);

  // Appends `size` bytes (at most the capacity), waiting for room.
  void Write(const void* data, size_t size);
  // Takes `size` bytes. Waits at most `timeout_ms` (negative: without end);
  // false on time-out or after Wake when nothing whole is there.
  bool Read(void* data, size_t size, int timeout_ms);
  // Ends the current (or next) Read early without a message.
  void Wake();

 private:
  const size_t capacity_;
  std::mutex mutex_;
  std::condition_variable written_;  // signalled on write and on Wake
  std::condition_variable read_;     // signalled when room was made
  // Guarded by mutex_:
  std::vector<uint8_t> ring_;
  size_t head_ = 0;  // next byte to read
  size_t used_ = 0;
  bool woken_ = false;
};
