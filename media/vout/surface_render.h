// CSurfaceRender: a renderer that converts each picture into an offscreen
// VideoSurface with ConvertFast, the only copy of the decoder's planes. What
// happens to the pictures afterwards (a presenter shows them, a test reads
// them) is the subclass's: PictureReady is called after every conversion and
// every zoom change.
//
// Converted pictures wait in order until someone takes them (TakeReady), so
// a reader that is briefly late still gets every picture. The renderer owns a
// small pool of surfaces: a surface is reused only when nobody else holds it
// (the reader lets go of a picture by dropping its pointer). When all of them
// are waiting or shown and the reader has been taking pictures lately, the
// converting thread waits a little for it (a burst of frames after a short
// stall costs milliseconds, not pictures); after that, or for a reader that
// is not taking any (a hidden window), the oldest waiting picture is
// dropped: a reader that falls far behind sees the newest pictures, not an
// ever longer delay.
//
// Threads: OpenSurfaces, Draw and CloseSurfaces run on the delivering thread;
// Surface, TakeReady and HasReady may be called from any thread (the
// presenter's). surface_mutex_ guards the pool and the queue; the pixels are
// guarded by each surface's own lock.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "media/vout/video_render_base.h"
#include "media/vout/yuv_convert.h"
#include "platform/video_surface.h"

class CSurfaceRender : public CVideoRenderBase {
 public:
  // One surface shown, up to two waiting: enough to ride out a late paint
  // pass without holding more than three pictures of memory.
  static constexpr size_t kMaxSurfaces = 3;
  // How long a conversion waits for a busy reader before dropping, and how
  // recently the reader must have taken a picture to be waited for.
  static constexpr std::chrono::milliseconds kReaderWait{40};
  static constexpr std::chrono::milliseconds kReaderActive{250};

  // A converted picture and its number (1 for the first conversion).
  struct ReadyPicture {
    std::shared_ptr<VideoSurface> surface;
    uint64_t ordinal = 0;
  };

  // `format`: kSurfaceI420, kSurfaceUyvy, kSurfaceRgb565 or kSurfaceRgb32.
  CSurfaceRender(std::shared_ptr<IVideoWindow> window, SurfaceFormat format);
  ~CSurfaceRender() override;

  void Redraw() override { PictureReady(false); }
  int OpenSurfaces(int width, int height) override;
  int Draw(const uint8_t* y, int luma_stride, const uint8_t* u, const uint8_t* v, int chroma_stride,
           int display_mode) override;
  void CloseSurfaces() override;

  SurfaceFormat Format() const { return format_; }
  // The newest picture (black right after opening; null before opening or
  // after closing). Holding the pointer keeps the memory alive.
  std::shared_ptr<VideoSurface> Surface() const;
  // Takes the oldest converted picture nobody has taken yet; false if none.
  bool TakeReady(ReadyPicture* out);
  bool HasReady() const;
  // Pictures converted, and pictures dropped unseen (waiting too long, or
  // no surface free), since the renderer was made.
  uint64_t Converted() const;
  uint64_t Dropped() const;
  // Replaces kReaderWait and kReaderActive for this renderer (a test that
  // must not depend on how quickly a loaded machine schedules its reader).
  void SetReaderPatience(std::chrono::milliseconds wait, std::chrono::milliseconds active);

 protected:
  // A new picture is ready (`fresh`), or the zoom changed. Any lock of the
  // base is released when this runs.
  virtual void PictureReady(bool fresh) {}
  // The surfaces are about to be dropped; after this returns nobody may be
  // told to show them any more.
  virtual void SurfaceClosing() {}

 private:
  // A surface nobody holds, growing the pool if it may; null when every one
  // is busy (surface_mutex_ held).
  std::shared_ptr<VideoSurface> FreeSurfaceLocked();
  // The oldest waiting picture's surface, that picture dropped (held).
  std::shared_ptr<VideoSurface> DropOldestLocked();
  // A surface to convert into: free, or after waiting for an active reader,
  // or taken from the oldest waiting picture. Null: drop this picture.
  std::shared_ptr<VideoSurface> SurfaceForNextPicture();

  const SurfaceFormat format_;
  mutable std::mutex surface_mutex_;
  int width_ = 0, height_ = 0;                               // guarded by surface_mutex_
  std::vector<std::shared_ptr<VideoSurface>> pool_;          // guarded by surface_mutex_
  std::deque<ReadyPicture> ready_;                           // guarded by surface_mutex_
  std::shared_ptr<VideoSurface> latest_;                     // guarded by surface_mutex_
  uint64_t converted_ = 0, dropped_ = 0;                     // guarded by surface_mutex_
  std::chrono::steady_clock::time_point last_take_;          // guarded by surface_mutex_
  std::chrono::milliseconds reader_wait_ = kReaderWait;      // guarded by surface_mutex_
  std::chrono::milliseconds reader_active_ = kReaderActive;  // guarded by surface_mutex_
};
