// An offscreen video surface in one of four pixel formats, written by the
// thread that converts pictures and read by the presenter. Lock gives the
// pointer and the pitch; the lock is exclusive, so the presenter never reads a
// half-converted picture.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

// Pixel formats (the same numbers as the renderers' surface formats).
enum : int {
  kVideoSurfaceUyvy = 1,    // packed 4:2:2, 2 bytes a pixel, width rounded up to even
  kVideoSurfaceI420 = 2,    // Y at pitch p, then Cb and Cr of (h + 1) / 2 rows at pitch p / 2
  kVideoSurfaceRgb565 = 3,  // 2 bytes a pixel
  kVideoSurfaceRgb32 = 4,   // bytes blue, green, red, 0
};

class VideoSurface {
 public:
  // Largest surface side; larger requests fail.
  static constexpr int kMaxSide = 8192;
  // Rows start on this boundary, for SIMD stores.
  static constexpr int kPitchAlign = 64;

  // A surface filled with black, or null for an unknown format or a size out
  // of range.
  static std::unique_ptr<VideoSurface> Create(int format, int width, int height);

  int Format() const { return format_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  int Pitch() const { return pitch_; }
  size_t Bytes() const { return bytes_; }

  // Exclusive access: blocks while another thread holds the lock. Every Lock
  // is paired with one Unlock on the same thread.
  struct Locked {
    uint8_t* bits;
    int pitch;
  };
  Locked Lock();
  void Unlock();

  // Paints the surface black (taking the lock).
  void Clear();

 private:
  VideoSurface(int format, int width, int height, int pitch, size_t bytes);
  void FillBlack();  // lock held

  const int format_, width_, height_, pitch_;
  const size_t bytes_;
  std::mutex lock_;
  std::unique_ptr<uint8_t[], void (*)(uint8_t*)> memory_;  // guarded by lock_
};

// Holds a surface's lock for a scope.
class VideoSurfaceLock {
 public:
  explicit VideoSurfaceLock(VideoSurface& s) : surface_(s), locked_(s.Lock()) {}
  ~VideoSurfaceLock() { surface_.Unlock(); }
  VideoSurfaceLock(const VideoSurfaceLock&) = delete;
  VideoSurfaceLock& operator=(const VideoSurfaceLock&) = delete;
  uint8_t* bits() const { return locked_.bits; }
  int pitch() const { return locked_.pitch; }

 private:
  VideoSurface& surface_;
  VideoSurface::Locked locked_;
};
