/*
 * A byte ring shared by two threads: Write waits on read_ until the message fits, then signals
 * written_; Read waits on written_ for a whole message, a time-out or Wake, then signals read_ to
 * free a waiting writer.
 */
#include "cloud/msg_queue.h"

#include <algorithm>

CMsgQueue::CMsgQueue(size_t capacity) : capacity_(capacity), ring_(capacity) {}

void CMsgQueue::Write(const void* data, size_t size) {
  size = std::min(size, capacity_);
  std::unique_lock<std::mutex> lock(mutex_);
  read_.wait(lock, [&] { return capacity_ - used_ >= size; });
  const auto* bytes = static_cast<const uint8_t*>(data);
  // Bytes go after the last unread one and wrap: with capacity 1024, head 1020, used 0 and size 8,
  // they fill 1020 to 1023, then 0 to 3.
  for (size_t i = 0; i < size; ++i) ring_[(head_ + used_ + i) % capacity_] = bytes[i];
  used_ += size;
  written_.notify_all();
}

bool CMsgQueue::Read(void* data, size_t size, int timeout_ms) {
  std::unique_lock<std::mutex> lock(mutex_);
  auto ready = [&] { return used_ >= size || woken_; };
  if (timeout_ms < 0) {
    written_.wait(lock, ready);
  } else {
    written_.wait_for(lock, std::chrono::milliseconds(timeout_ms), ready);
  }
  woken_ = false;
  if (used_ < size) return false;
  auto* bytes = static_cast<uint8_t*>(data);
  for (size_t i = 0; i < size; ++i) bytes[i] = ring_[(head_ + i) % capacity_];
  head_ = (head_ + size) % capacity_;
  used_ -= size;
  read_.notify_all();
  return true;
}

void CMsgQueue::Wake() {
  std::lock_guard<std::mutex> lock(mutex_);
  woken_ = true;
  written_.notify_all();
}
