/*
 * Shows the pictures the presenter hands over and passes the pointer and wheel input on to the
 * renderer that draws into this window. ShowPicture sends I420 surfaces to the OpenGL child when
 * there is one. It stores every other picture in picture_ and schedules a paint. paintEvent uses
 * up the picture's fresh flag, draws through PaintRaster, reports to the presenter and counts the
 * pictures it drew. Resize and move events keep the QtVideoWindow's geometry in step. Input goes
 * to the renderer through WithTarget, and falls back to QWidget when that returns false.
 */
#include "platform/qt/video_widget.h"

#include <libyuv/scale_argb.h>

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <atomic>
#include <chrono>
#include <utility>

#include "base/log.h"
#include "platform/qt/qt_av_event_target.h"
#include "platform/qt/qt_video.h"
#include "platform/qt/qt_video_presenter.h"
#include "platform/qt/qt_video_window.h"
#include "platform/qt/video_gl_view.h"

namespace {

// One counter for every widget in the process, and it is atomic; NewPicturesPainted reads it.
std::atomic<uint64_t> g_new_pictures_painted{0};

QRect ToQRect(const VideoRect& r) { return QRect(r.left, r.top, r.Width(), r.Height()); }

// Scales the `src` part of an RGB32 surface into `out`, made `size` large.
void ScaleArgb(const uint8_t* bits, int pitch, const VideoRect& src, QSize size, QImage* out) {
  // A new image is made only when the size changes, so repeated paints at one size reuse the
  // buffer.
  if (out->size() != size) *out = QImage(size, QImage::Format_RGB32);
  // Points at the top-left pixel of src, at 4 bytes per pixel: top 2, left 3, pitch 4096 gives
  // 2*4096+12 = 8204 bytes in.
  const uint8_t* from =
      bits + static_cast<size_t>(src.top) * pitch + static_cast<size_t>(src.left) * 4;
  libyuv::ARGBScale(from, pitch, src.Width(), src.Height(), out->bits(),
                    static_cast<int>(out->bytesPerLine()), size.width(), size.height(),
                    libyuv::kFilterBox);  // averages when shrinking, bilinear when growing
}

}  // namespace

VideoWidget::VideoWidget(QWidget* parent) : QWidget(parent) {
  // The widget paints every pixel itself, including the black bars, so Qt need not clear a
  // background first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_NoSystemBackground);
  setFocusPolicy(Qt::ClickFocus);
  // Tracking sends moves with no button held to the renderer as well.
  setMouseTracking(true);
  window_ = QtVideoWindow::Create(this);
  if (CurrentVideoPath() == VideoPath::kOpenGl) {
    gl_view_ = new VideoGlView(this);
    // The child lets mouse events through, so this widget's handlers still get them on the OpenGL
    // path.
    gl_view_->setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  UpdateGeometry();
}

VideoWidget::~VideoWidget() { window_->MarkGone(); }

uint64_t VideoWidget::NewPicturesPainted() { return g_new_pictures_painted.load(); }

WindowHandle VideoWidget::Handle() const { return window_.get(); }

AvEventTargetPtr VideoWidget::AvEventTarget() { return MakeAvEventTarget(this); }

void VideoWidget::ShowPicture(PresentedPicture picture) {
  // Only I420 surfaces take the OpenGL path; RGB32 and empty pictures stay here for the raster
  // path.
  if (gl_view_ && picture.surface && picture.surface->Format() == kVideoSurfaceI420) {
    gl_view_->ShowPicture(std::move(picture));
    return;
  }
  picture_ = std::move(picture);
  // A picture without a surface is never fresh, so AwaitingPaint never waits on one.
  picture_.fresh = picture_.fresh && picture_.surface != nullptr;
  update();
}

bool VideoWidget::AwaitingPaint() const {
  return gl_view_ ? gl_view_->AwaitingPaint() : picture_.fresh;
}

void VideoWidget::ClearPicture() {
  // Both paths are cleared. Resetting first_painted_ lets the next session log its first-picture
  // milestone again.
  picture_ = {};
  first_painted_ = false;
  if (gl_view_) gl_view_->ShowPicture({});
  update();
}

void VideoWidget::NotifyPictureDrawn(CVideoRenderBase*) {
  ++drawn_notes_;
  emit pictureDrawn();
}

bool VideoWidget::event(QEvent* e) {
  // Posted render-sink events become the avEvent signal and are consumed; every other event goes
  // to QWidget.
  if (e->type() == AvSinkEvent::EventType()) {
    auto* ev = static_cast<AvSinkEvent*>(e);
    emit avEvent(ev->message, ev->code, static_cast<qintptr>(ev->value));
    return true;
  }
  return QWidget::event(e);
}

void VideoWidget::UpdateGeometry() {
  // The window is given screen coordinates, so the origin is mapped to global.
  const QPoint origin = mapToGlobal(QPoint(0, 0));
  window_->SetGeometry(width(), height(), origin.x(), origin.y());
}

void VideoWidget::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  UpdateGeometry();
  if (gl_view_) gl_view_->setGeometry(rect());
  window_->WithTarget([](CVideoRenderBase* r) {
    r->OnSize();
    return true;
  });
  update();
}

void VideoWidget::moveEvent(QMoveEvent* e) {
  QWidget::moveEvent(e);
  UpdateGeometry();
}

void VideoWidget::wheelEvent(QWheelEvent* e) {
  const int delta = e->angleDelta().y();
  // When no renderer takes the wheel, QWidget's default handling runs.
  if (!window_->WithTarget([delta](CVideoRenderBase* r) { return r->OnMouseWheel(delta); }))
    QWidget::wheelEvent(e);
}

void VideoWidget::mousePressEvent(QMouseEvent* e) {
  const QPoint p = e->position().toPoint();
  // Only the left button goes to the renderer; other buttons, or a press it declines, go to
  // QWidget.
  if (e->button() != Qt::LeftButton ||
      !window_->WithTarget([p](CVideoRenderBase* r) { return r->OnLButtonDown(p.x(), p.y()); }))
    QWidget::mousePressEvent(e);
}

void VideoWidget::mouseMoveEvent(QMouseEvent* e) {
  const QPoint p = e->position().toPoint();
  if (!window_->WithTarget([p](CVideoRenderBase* r) { return r->OnMouseMove(p.x(), p.y()); }))
    QWidget::mouseMoveEvent(e);
}

void VideoWidget::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton)
    window_->WithTarget([](CVideoRenderBase* r) { return r->OnLButtonUp(); });
  QWidget::mouseReleaseEvent(e);
}

void VideoWidget::paintEvent(QPaintEvent*) {
  // A paint pass that reaches the widget uses up a new picture, drawn or not
  // (a widget without size cannot draw it), so the next one may come.
  const bool fresh = std::exchange(picture_.fresh, false);
  // The fresh flag is taken before painting. The presenter hears of every fresh picture even when
  // none could be drawn, but only drawn pictures raise the counter.
  const bool drawn = gl_view_ && !picture_.surface ? false  // the child covers the widget
                                                   : PaintRaster();
  if (!fresh) return;
  QtVideoPresenter::Instance()->WidgetPainted();
  if (!drawn) return;
  ++g_new_pictures_painted;
  // With [env] dbg set: when each picture was painted (benchmarks pair it
  // with the camera's send time of the same frame).
  LogPrint(LOG_DETAIL, nullptr, "VideoWidget::paintEvent",
           "picture %llu of %p painted at %lld us\n",
           static_cast<unsigned long long>(picture_.ordinal), static_cast<void*>(this),
           static_cast<long long>(std::chrono::duration_cast<std::chrono::microseconds>(
                                      std::chrono::system_clock::now().time_since_epoch())
                                      .count()));
}

bool VideoWidget::PaintRaster() {
  QPainter p(this);
  const PresentedPicture& pic = picture_;
  const VideoGeometry& g = pic.geometry;
  // A missing surface, a format other than RGB32 or an empty rectangle fills the whole widget
  // black.
  if (!pic.surface || pic.surface->Format() != kVideoSurfaceRgb32 || g.dest.Empty() ||
      g.src.Empty()) {
    p.fillRect(rect(), Qt::black);
    return false;
  }
  const QRect dest = ToQRect(g.dest);
  // Black around the picture (the bars of a kept aspect ratio).
  const QRegion bars = QRegion(rect()).subtracted(QRegion(dest));
  for (const QRect& r : bars) p.fillRect(r, Qt::black);

  VideoSurface& s = *pic.surface;
  VideoRect src = g.src;
  // The source is clamped to the surface, so geometry larger than the surface never reads past its
  // bits.
  src.right = std::min(src.right, s.Width());
  src.bottom = std::min(src.bottom, s.Height());
  if (src.Empty()) return false;
  {
    // The lock is held while every read of the bits runs, the navigator's included.
    VideoSurfaceLock locked(s);
    // At equal sizes a QImage wraps the surface memory directly with its pitch, and no scaling is
    // done.
    if (src.Width() == dest.width() && src.Height() == dest.height()) {
      // 1:1: draw straight from the surface.
      const QImage view(
          locked.bits() + static_cast<size_t>(src.top) * locked.pitch() + src.left * 4, src.Width(),
          src.Height(), locked.pitch(), QImage::Format_RGB32);
      p.drawImage(dest.topLeft(), view);
    } else {
      ScaleArgb(locked.bits(), locked.pitch(), src, dest.size(), &scaled_);
      p.drawImage(dest.topLeft(), scaled_);
    }
    // When zoomed, the whole surface is scaled into the navigator's corner rectangle.
    if (g.zoomed && !g.navigator.Empty()) {
      ScaleArgb(locked.bits(), locked.pitch(), {0, 0, s.Width(), s.Height()},
                ToQRect(g.navigator).size(), &navigator_);
      p.drawImage(ToQRect(g.navigator).topLeft(), navigator_);
    }
  }
  if (g.zoomed && !g.zoom_frame.Empty()) {
    p.setPen(QPen(Qt::white, 1));
    p.setBrush(Qt::NoBrush);
    // A 1-pixel pen draws one pixel past QRect's right and bottom, so shrinking the rectangle
    // keeps the frame inside zoom_frame.
    p.drawRect(ToQRect(g.zoom_frame).adjusted(0, 0, -1, -1));
  }
  ++paints_;
  if (!first_painted_) {
    // The moment a session's first picture reaches the screen (benchmarks time it).
    first_painted_ = true;
    LogPrint(LOG_MILESTONE, stdout, "VideoWidget::PaintRaster", "first picture painted (%dx%d)\n",
             s.Width(), s.Height());
  }
  return true;
}
