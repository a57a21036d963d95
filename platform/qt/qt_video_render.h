// CQtVideoRender: the renderer of one VideoWidget. Draw converts the picture
// into its surface (CSurfaceRender, ConvertFast: the only copy of the
// decoder's planes) and marks itself pending with the presenter, which hands
// the surface to the widget on the GUI thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "media/render/surface_render.h"
#include "platform/qt/qt_video_window.h"

class CQtVideoRender : public CSurfaceRender {
 public:
  // `format`: kSurfaceRgb32 (raster path) or kSurfaceI420 (OpenGL path).
  CQtVideoRender(std::shared_ptr<QtVideoWindow> window, SurfaceFormat format);
  // Stops the widget's events reaching it, leaves the presenter, and lets the
  // widget show black.
  ~CQtVideoRender() override;

  void ClearWindow() override;
  const std::shared_ptr<QtVideoWindow>& QtWindow() const { return qt_window_; }
  // Pictures converted so far: the presenter hands it with the surface, so a
  // paint can be traced back to the frame it shows.
  uint64_t Converted() const { return converted_.load(); }

 protected:
  void PictureReady() override;
  void SurfaceClosing() override;

 private:
  const std::shared_ptr<QtVideoWindow> qt_window_;
  std::atomic<uint64_t> converted_{0};
};

// The renderer factory of the Qt windows (registered by InstallQtVideo).
class QtVideoRenderFactory : public IVideoRenderFactory {
 public:
  explicit QtVideoRenderFactory(SurfaceFormat format) : format_(format) {}
  bool IsVideoWindow(WindowHandle window) override;
  std::unique_ptr<CVideoRenderBase> CreateRender(WindowHandle window) override;

 private:
  const SurfaceFormat format_;
};
