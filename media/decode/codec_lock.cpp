/*
 * Hands out the single process-wide mutex, built on first use.
 */
#include "media/decode/codec_lock.h"

std::mutex& CodecLock() {
  static std::mutex lock;
  return lock;
}
