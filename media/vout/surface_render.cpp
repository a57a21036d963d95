/*
 * Converts each decoded picture into a pooled VideoSurface and queues it for a reader. Draw gets a
 * surface from SurfaceForNextPicture and converts into it under that surface's own lock. It then
 * publishes the surface as latest_ and appends it to ready_ under surface_mutex_, and TakeReady
 * removes pictures from the front. Surfaces are reused only when the pointer count shows no holder
 * outside the renderer's own bookkeeping.
 */
#include "media/vout/surface_render.h"

#include <optional>
#include <thread>

CSurfaceRender::CSurfaceRender(std::shared_ptr<IVideoWindow> window, SurfaceFormat format)
    : CVideoRenderBase(std::move(window), false), format_(format) {}

// Subclasses close in their own destructor (SurfaceClosing is theirs); this
// one only frees what is left.
CSurfaceRender::~CSurfaceRender() {
  std::lock_guard<std::mutex> lock(surface_mutex_);
  ready_.clear();
  latest_.reset();
  pool_.clear();
}

std::shared_ptr<VideoSurface> CSurfaceRender::Surface() const {
  std::lock_guard<std::mutex> lock(surface_mutex_);
  return latest_;
}

bool CSurfaceRender::TakeReady(ReadyPicture* out) {
  std::lock_guard<std::mutex> lock(surface_mutex_);
  if (ready_.empty()) return false;
  *out = std::move(ready_.front());
  ready_.pop_front();
  // last_take_ tells SurfaceForNextPicture whether the reader has taken a picture within
  // reader_active_.
  last_take_ = std::chrono::steady_clock::now();
  return true;
}

bool CSurfaceRender::HasReady() const {
  std::lock_guard<std::mutex> lock(surface_mutex_);
  return !ready_.empty();
}

uint64_t CSurfaceRender::Converted() const {
  std::lock_guard<std::mutex> lock(surface_mutex_);
  return converted_;
}

uint64_t CSurfaceRender::Dropped() const {
  std::lock_guard<std::mutex> lock(surface_mutex_);
  return dropped_;
}

int CSurfaceRender::OpenSurfaces(int width, int height) {
  CloseSurfaces();
  std::shared_ptr<VideoSurface> s = VideoSurface::Create(format_, width, height);
  if (!s) return -1;
  std::lock_guard<std::mutex> lock(surface_mutex_);
  width_ = width;
  height_ = height;
  pool_.push_back(s);
  latest_ = std::move(s);
  return 0;
}

void CSurfaceRender::CloseSurfaces() {
  if (!Surface()) return;
  // SurfaceClosing runs before surface_mutex_ is taken, so the subclass can call Surface or
  // TakeReady from it without locking the non-recursive mutex twice.
  SurfaceClosing();
  std::lock_guard<std::mutex> lock(surface_mutex_);
  ready_.clear();
  latest_.reset();
  pool_.clear();
}

std::shared_ptr<VideoSurface> CSurfaceRender::FreeSurfaceLocked() {
  // Only this thread hands out new references (under the mutex), so a count
  // that shows nobody else holding a surface stays true while we convert.
  for (const auto& s : pool_)
    if (s != latest_ && s.use_count() == 1) return s;
  // Grows the pool up to kMaxSurfaces at the current open size. A failed Create falls through to
  // the next check.
  if (pool_.size() < kMaxSurfaces) {
    std::shared_ptr<VideoSurface> s = VideoSurface::Create(format_, width_, height_);
    if (s) {
      pool_.push_back(s);
      return s;
    }
  }
  // latest_ is used last, and only when the pool and latest_ are its only holders, so a picture
  // still held elsewhere is never overwritten.
  if (latest_ && latest_.use_count() == 2) return latest_;  // the pool's and latest_
  return nullptr;
}

void CSurfaceRender::SetReaderPatience(std::chrono::milliseconds wait,
                                       std::chrono::milliseconds active) {
  std::lock_guard<std::mutex> lock(surface_mutex_);
  reader_wait_ = wait;
  reader_active_ = active;
}

std::shared_ptr<VideoSurface> CSurfaceRender::DropOldestLocked() {
  while (!ready_.empty()) {
    std::shared_ptr<VideoSurface> s = std::move(ready_.front().surface);
    ready_.pop_front();
    ++dropped_;
    // The expected count is the pool's reference plus the local s, plus one more when the surface
    // is also latest_. A surface still held elsewhere is dropped from the queue but not reused,
    // and the loop tries the next one.
    if (s.use_count() == 2 + (s == latest_ ? 1 : 0)) return s;  // the pool's and ours
  }
  return nullptr;
}

std::shared_ptr<VideoSurface> CSurfaceRender::SurfaceForNextPicture() {
  using Clock = std::chrono::steady_clock;
  std::optional<Clock::time_point> give_up;
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(surface_mutex_);
      if (pool_.empty()) return nullptr;
      if (std::shared_ptr<VideoSurface> s = FreeSurfaceLocked()) return s;
      const Clock::time_point now = Clock::now();
      // The deadline is fixed at the first failed try, so the total wait is at most reader_wait_
      // plus one sleep.
      if (!give_up) give_up = now + reader_wait_;
      // Drops at once when the reader has not taken a picture within reader_active_, as happens
      // with a hidden window.
      if (now >= *give_up || now - last_take_ > reader_active_) {
        std::shared_ptr<VideoSurface> s = DropOldestLocked();
        // Counted here as well, so Dropped also includes pictures that were never converted.
        if (!s) ++dropped_;  // every surface is on screen somewhere: skip this picture
        return s;
      }
    }
    // The reader frees a surface when it moves on to the next picture.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

int CSurfaceRender::Draw(const uint8_t* y, int luma_stride, const uint8_t* u, const uint8_t* v,
                         int chroma_stride, int display_mode) {
  if (!opened_) return -1;
  if (!Surface()) return -9;
  std::shared_ptr<VideoSurface> s = SurfaceForNextPicture();
  if (!s) return 0;  // dropped
  {
    // The conversion runs outside surface_mutex_, so the reader can take pictures while it runs.
    VideoSurfaceLock locked(*s);
    const YuvSource src{y, u, v, luma_stride, chroma_stride, s->Width(), s->Height()};
    if (!ConvertFast(src, format_, locked.bits(), locked.pitch())) return -3;
  }
  {
    std::lock_guard<std::mutex> lock(surface_mutex_);
    latest_ = s;
    // The ordinal is the new converted_ count, so the first picture gets 1.
    ready_.push_back({std::move(s), ++converted_});
  }
  // Called with no lock held, so the subclass may lock again inside it.
  PictureReady(true);
  return 0;
}
