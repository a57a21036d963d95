// The monotonic clock in milliseconds: for pacing, time-outs and intervals
// (never for dates, which are seconds since 1970 from time()).
#pragma once

#include <chrono>
#include <cstdint>

inline int64_t MonotonicMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
