// CSurfaceRender: a renderer that converts each picture into an offscreen
// VideoSurface with ConvertFast, the only copy of the decoder's planes. What
// happens to the surface afterwards (a presenter shows it, a test reads it)
// is the subclass's: PictureReady is called after every conversion and every
// zoom change.
//
// Threads: OpenSurfaces, Draw and CloseSurfaces run on the delivering thread;
// Surface() may be called from any thread (the presenter's). surface_mutex_
// guards only the pointer; the pixels are guarded by the surface's own lock.
#pragma once

#include <memory>
#include <mutex>

#include "media/video/video_render_base.h"
#include "media/video/yuv_convert.h"
#include "platform/video_surface.h"

class CSurfaceRender : public CVideoRenderBase {
 public:
  // `format`: kSurfaceI420, kSurfaceUyvy, kSurfaceRgb565 or kSurfaceRgb32.
  CSurfaceRender(std::shared_ptr<IVideoWindow> window, SurfaceFormat format);
  ~CSurfaceRender() override;

  void Redraw() override { PictureReady(); }
  int OpenSurfaces(int width, int height) override;
  int Draw(const uint8_t* y, int luma_stride, const uint8_t* u, const uint8_t* v,
           int chroma_stride, int display_mode) override;
  void CloseSurfaces() override;

  SurfaceFormat Format() const { return format_; }
  // The current surface (null before the first picture or after closing).
  // Holding the pointer keeps the memory alive after the renderer has moved on.
  std::shared_ptr<VideoSurface> Surface() const;

 protected:
  // A new picture is in the surface, or the zoom changed. Any lock of the
  // base is released when this runs.
  virtual void PictureReady() {}
  // The surface is about to be dropped; after this returns nobody may be
  // told to show it any more.
  virtual void SurfaceClosing() {}

 private:
  const SurfaceFormat format_;
  mutable std::mutex surface_mutex_;
  std::shared_ptr<VideoSurface> surface_;  // guarded by surface_mutex_
};
