// CQtVideoRender: the renderer of one VideoWidget. Draw converts the picture
// into a surface of its pool (CSurfaceRender, ConvertFast: the only copy of
// the decoder's planes) and marks itself pending with the presenter, which
// hands the pictures to the widget on the GUI thread, one per paint pass.
#pragma once

#include <memory>

#include "media/vout/surface_render.h"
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

 protected:
  void PictureReady(bool fresh) override;
  void SurfaceClosing() override;

 private:
  const std::shared_ptr<QtVideoWindow> qt_window_;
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
