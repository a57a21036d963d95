// VideoWidget: one lens window inside a tile. It forwards wheel, button,
// move and resize events to the renderer drawing into it, and paints what the
// presenter hands it: on the raster path it scales the RGB32 surface to the
// destination with libyuv (SIMD) and draws the navigator and its white zoom
// frame; on the OpenGL path a child VideoGlView draws the I420 surface.
//
// GUI thread only, except Handle() and the QtVideoWindow behind it.
#pragma once

#include <QImage>
#include <QWidget>
#include <memory>

#include "media/sink/av_event_target.h"
#include "media/vout/video_render_base.h"
#include "platform/video_surface.h"

class QtVideoWindow;
class VideoGlView;

// A picture as the presenter hands it to a widget: the surface (kept alive by
// the pointer) and the renderer's rectangles at that moment.
struct PresentedPicture {
  std::shared_ptr<VideoSurface> surface;
  VideoGeometry geometry;
  uint64_t ordinal = 0;  // the renderer's count of converted pictures when handed
  bool fresh = false;    // a new picture (not a redraw of one already handed)
};

class VideoWidget : public QWidget {
  Q_OBJECT

 public:
  explicit VideoWidget(QWidget* parent = nullptr);
  ~VideoWidget() override;

  // What a render sink is given for this window (LensView::window).
  WindowHandle Handle() const;
  // Render-sink events for this widget, delivered as the avEvent signal.
  AvEventTargetPtr AvEventTarget();

  // --- presenter side (GUI thread) ---
  void ShowPicture(PresentedPicture picture);
  void ClearPicture();
  // A new picture was handed and no paint pass has drawn it yet.
  bool AwaitingPaint() const;
  void NotifyPictureDrawn(CVideoRenderBase* renderer);

  // Pictures painted so far (paint passes that drew a surface).
  uint64_t PaintCount() const { return paints_; }
  uint64_t PicturesDrawnCount() const { return drawn_notes_; }
  // New pictures painted by every widget of the process (a picture handed and
  // replaced before a paint pass reached it is not counted): for benchmarks.
  static uint64_t NewPicturesPainted();
  bool HasPicture() const { return picture_.surface != nullptr; }
  // The rectangles of the picture last handed to the raster path.
  const VideoGeometry& PictureGeometry() const { return picture_.geometry; }

 signals:
  // A renderer drew a picture into this window (the window message 0x402).
  void pictureDrawn();
  // A render-sink event posted to this widget.
  void avEvent(uint message, int code, qintptr value);

 protected:
  bool event(QEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void moveEvent(QMoveEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  void UpdateGeometry();
  bool PaintRaster();  // false when no picture was drawn

  std::shared_ptr<QtVideoWindow> window_;
  VideoGlView* gl_view_ = nullptr;  // a child on the OpenGL path
  PresentedPicture picture_;
  QImage scaled_;     // the destination-sized picture, reused between paints
  QImage navigator_;  // the navigator-sized picture
  uint64_t paints_ = 0;
  uint64_t drawn_notes_ = 0;
  bool first_painted_ = false;  // a picture was painted since creation or ClearPicture
};
