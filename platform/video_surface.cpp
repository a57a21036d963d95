/*
 * Allocates one aligned buffer per surface, sized from the format's row bytes rounded up to a
 * pitch, and fills it with that format's black. The converting thread and the presenter share it
 * through a mutex that Lock takes and Unlock releases, and Clear repaints under the same mutex.
 */
#include "platform/video_surface.h"

#include <cstdlib>
#include <cstring>

namespace {

int RowBytes(int format, int width) {
  // UYVY and I420 need an even width: width 5 becomes 6, so a UYVY row takes 12 bytes and an I420
  // luma row 6.
  const int even = (width + 1) & ~1;
  switch (format) {
    case kVideoSurfaceUyvy:
      return even * 2;
    case kVideoSurfaceI420:
      return even;
    case kVideoSurfaceRgb565:
      return width * 2;
    case kVideoSurfaceRgb32:
      return width * 4;
    default:
      return 0;
  }
}

void FreeAligned(uint8_t* p) { free(p); }

}  // namespace

std::unique_ptr<VideoSurface> VideoSurface::Create(int format, int width, int height) {
  const int row = RowBytes(format, width);
  if (row <= 0 || width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide)
    return nullptr;
  // I420 chroma rows use half the pitch: keep that half aligned too.
  const int align = format == kVideoSurfaceI420 ? 2 * kPitchAlign : kPitchAlign;
  const int pitch = (row + align - 1) / align * align;
  size_t bytes = static_cast<size_t>(pitch) * height;
  // Adds the two chroma planes, each of (height + 1) / 2 rows at half the pitch: a 640x480 I420
  // surface takes 640*480 + 2*240*320 = 460800 bytes.
  if (format == kVideoSurfaceI420) bytes += 2 * static_cast<size_t>((height + 1) / 2) * (pitch / 2);
  std::unique_ptr<VideoSurface> s(new VideoSurface(format, width, height, pitch, bytes));
  if (!s->memory_) return nullptr;
  s->FillBlack();
  return s;
}

// aligned_alloc wants a size that is a multiple of the alignment, hence the rounding up to 64. A
// failed allocation leaves memory_ null, which Create checks.
VideoSurface::VideoSurface(int format, int width, int height, int pitch, size_t bytes)
    : format_(format),
      width_(width),
      height_(height),
      pitch_(pitch),
      bytes_(bytes),
      memory_(static_cast<uint8_t*>(aligned_alloc(
                  kPitchAlign, (bytes + kPitchAlign - 1) / kPitchAlign * kPitchAlign)),
              FreeAligned) {}

VideoSurface::Locked VideoSurface::Lock() {
  lock_.lock();
  return {memory_.get(), pitch_};
}

void VideoSurface::Unlock() { lock_.unlock(); }

void VideoSurface::Clear() {
  std::lock_guard<std::mutex> guard(lock_);
  FillBlack();
}

void VideoSurface::FillBlack() {
  uint8_t* p = memory_.get();
  switch (format_) {
    case kVideoSurfaceRgb565:
    case kVideoSurfaceRgb32:
      memset(p, 0, bytes_);
      break;
    case kVideoSurfaceI420: {
      const size_t luma = static_cast<size_t>(pitch_) * height_;
      memset(p, 0, luma);
      memset(p + luma, 128, bytes_ - luma);  // neutral chroma
      break;
    }
    case kVideoSurfaceUyvy:
      // UYVY black alternates 128 for chroma and 0 for luma in each byte pair.
      for (size_t i = 0; i + 1 < bytes_; i += 2) {
        p[i] = 128;  // U or V
        p[i + 1] = 0;
      }
      break;
  }
}
