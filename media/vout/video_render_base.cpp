/*
 * Keeps a video renderer's layout and zoom state and drives the subclass's surface calls. Show
 * opens or reopens surfaces when the picture size changes, recomputes the destination, navigator
 * and source rectangles when a relayout is pending, and then calls Draw. The window's mouse and
 * size events change the view or zoom rectangle and call Redraw. geometry_lock_ guards the layout
 * fields, while window calls, surface calls and Redraw run outside it.
 */
#include "media/vout/video_render_base.h"

#include <atomic>

namespace {
// One factory pointer for the whole process, set and read atomically.
std::atomic<IVideoRenderFactory*> g_factory{nullptr};
}  // namespace

void SetVideoRenderFactory(IVideoRenderFactory* factory) { g_factory.store(factory); }
IVideoRenderFactory* GetVideoRenderFactory() { return g_factory.load(); }

CVideoRenderBase::CVideoRenderBase(std::shared_ptr<IVideoWindow> window, bool use_window_rect)
    : window_(std::move(window)), use_window_rect_(use_window_rect) {
  // Registers this renderer for the window's events. The destructor and OnDestroy remove it again.
  if (window_) window_->SetEventTarget(this);
}

CVideoRenderBase::~CVideoRenderBase() {
  // Only a live window is touched. It is detached from this renderer and asked for a full repaint.
  if (window_ && window_->IsAlive()) {
    window_->SetEventTarget(nullptr);
    window_->Invalidate(true);
  }
}

VideoRect CVideoRenderBase::CurrentWindowRect() const {
  if (!window_) return {};
  // Uses the screen rectangle when use_window_rect_ is set, so a window move also counts as a
  // change in Show; otherwise uses the client rectangle.
  return use_window_rect_ ? window_->ScreenRect() : window_->ClientRect();
}

void CVideoRenderBase::SetView(const VideoRect* rect, uint32_t anchor_flags) {
  // The client size is stored so that OnSize can move the view by the difference from this size.
  const VideoRect client = window_ ? window_->ClientRect() : VideoRect{};
  std::lock_guard<std::mutex> lock(geometry_lock_);
  view_ = rect ? *rect : VideoRect{};
  anchor_flags_ = anchor_flags;
  client_width_ = client.Width();
  client_height_ = client.Height();
  // The layout itself is done by the next Show. relayout_invalidate_ stays unset, so this call
  // alone asks for no full repaint.
  relayout_pending_ = true;
}

VideoRect CVideoRenderBase::ViewRect() const {
  std::lock_guard<std::mutex> lock(geometry_lock_);
  return view_;
}

void CVideoRenderBase::SetZoomEnabled(bool enabled) {
  std::lock_guard<std::mutex> lock(geometry_lock_);
  zoom_enabled_ = enabled;
}

VideoGeometry CVideoRenderBase::Geometry() const {
  std::lock_guard<std::mutex> lock(geometry_lock_);
  VideoGeometry g;
  g.dest = dest_;
  g.src = src_;
  g.navigator = navigator_;
  g.zoom_frame = zoom_frame_;
  g.pic_width = pic_width_;
  g.pic_height = pic_height_;
  g.display_mode = display_mode_;
  g.zoomed = IsZoomed(src_, pic_width_);
  return g;
}

void CVideoRenderBase::ComputeDestination() {
  last_window_rect_ = CurrentWindowRect();
  // An empty view means the whole client area. Callers hold geometry_lock_.
  const VideoRect start = view_.Empty() && window_ ? window_->ClientRect() : view_;
  dest_ = DestinationRect(start, display_mode_, pic_width_, pic_height_);
}

void CVideoRenderBase::UpdateZoomFrame() {
  zoom_frame_ = ZoomFrameRect(navigator_, src_, pic_width_, pic_height_);
}

void CVideoRenderBase::UpdateLayout() {
  // The navigator is placed inside the new destination, so ComputeDestination must run first.
  navigator_ = NavigatorRect(dest_, pic_width_, pic_height_);
  // Every relayout ends the zoom.
  src_ = {0, 0, pic_width_, pic_height_};
  dragging_ = false;
  UpdateZoomFrame();
}

int CVideoRenderBase::ReopenSurfaces(int width, int height) {
  CloseSurfaces();
  // opened_ stays false while reopening, so a failed OpenSurfaces makes Draw return -1.
  opened_ = false;
  int rc = OpenSurfaces(width, height);
  opened_ = rc == 0;
  return rc;
}

int CVideoRenderBase::Show(const DecodedPicture& pic, int display_mode) {
  if (!pic.valid || pic.width <= 0 || pic.height <= 0) return -1;
  bool reopened = false, first = false;
  if (!opened_) {
    first = true;
    if (OpenSurfaces(pic.width, pic.height) != 0) return -1;
    opened_ = true;
    std::lock_guard<std::mutex> lock(geometry_lock_);
    pic_width_ = pic.width;
    pic_height_ = pic.height;
    src_ = {0, 0, pic.width, pic.height};
    display_mode_ = display_mode;
    relayout_pending_ = true;
  } else {
    bool same_size;
    {
      std::lock_guard<std::mutex> lock(geometry_lock_);
      same_size = pic.width == pic_width_ && pic.height == pic_height_;
    }
    // Reopening runs outside geometry_lock_, since CloseSurfaces and OpenSurfaces are subclass
    // code.
    if (!same_size) {
      ReopenSurfaces(pic.width, pic.height);  // a failure shows as Draw's -1
      reopened = true;
    }
  }

  bool invalidate = false;
  int mode;
  {
    std::lock_guard<std::mutex> lock(geometry_lock_);
    // Checked in order: first picture, new size, new display mode, moved or resized window. Only
    // the first case that holds is acted on; the first picture gets a relayout but no full
    // repaint.
    if (first) {
      // Laid out below in any case; nothing to compare with yet.
    } else if (reopened) {
      pic_width_ = pic.width;
      pic_height_ = pic.height;
      src_ = {0, 0, pic.width, pic.height};
      relayout_pending_ = relayout_invalidate_ = true;
    } else if (display_mode != display_mode_) {
      display_mode_ = display_mode;
      relayout_pending_ = relayout_invalidate_ = true;
    } else if (CurrentWindowRect() != last_window_rect_) {
      relayout_pending_ = relayout_invalidate_ = true;
    }
    if (relayout_pending_) {
      ComputeDestination();
      UpdateLayout();
      // In stretch mode the destination fills the whole rectangle, so there is nothing around it
      // to repaint.
      invalidate = relayout_invalidate_ && display_mode_ != kDisplayStretch;
      relayout_pending_ = relayout_invalidate_ = false;
    }
    mode = display_mode_;
  }
  // The repaint request and Draw run after geometry_lock_ is released, using the mode copied under
  // it.
  if (invalidate && window_) window_->Invalidate(true);

  int rc = Draw(pic.y, pic.luma_stride, pic.u, pic.v, pic.chroma_stride, mode);
  // Posted after every Draw, whatever it returned.
  if (window_) window_->PostPictureDrawn(this);
  return rc;
}

void CVideoRenderBase::AfterZoomChange() {
  KeepInsidePicture(&src_, pic_width_, pic_height_);
  UpdateZoomFrame();
}

bool CVideoRenderBase::OnMouseWheel(int delta) {
  {
    std::lock_guard<std::mutex> lock(geometry_lock_);
    // Counts as handled even when WheelZoom changes nothing, so the wheel is not passed on while
    // zoom is enabled.
    if (!zoom_enabled_ || pic_width_ <= 0) return false;
    WheelZoom(&src_, delta, pic_width_, pic_height_);
    AfterZoomChange();
  }
  Redraw();
  return true;
}

bool CVideoRenderBase::OnLButtonDown(int x, int y) {
  // Focus is taken on every click, before checking whether the click hits the navigator.
  if (window_) window_->SetFocus();
  {
    std::lock_guard<std::mutex> lock(geometry_lock_);
    if (!zoom_enabled_ || !IsZoomed(src_, pic_width_) || !navigator_.Contains(x, y)) return false;
    dragging_ = true;
    CentreOnNavigatorPoint(&src_, navigator_, x, y, pic_width_, pic_height_);
    AfterZoomChange();
  }
  // OnLButtonUp releases the capture only when a drag was started here.
  if (window_) window_->SetMouseCapture(true);
  Redraw();
  return true;
}

bool CVideoRenderBase::OnMouseMove(int x, int y) {
  {
    std::lock_guard<std::mutex> lock(geometry_lock_);
    if (!zoom_enabled_ || !IsZoomed(src_, pic_width_) || !navigator_.Contains(x, y)) return false;
    // Moves inside the navigator while zoomed count as handled even without a drag, so they are
    // not passed on.
    if (!dragging_) return true;  // inside the navigator: not passed on
    CentreOnNavigatorPoint(&src_, navigator_, x, y, pic_width_, pic_height_);
    AfterZoomChange();
  }
  Redraw();
  return true;
}

bool CVideoRenderBase::OnLButtonUp() {
  bool was_dragging;
  {
    std::lock_guard<std::mutex> lock(geometry_lock_);
    was_dragging = dragging_;
    dragging_ = false;
  }
  if (was_dragging && window_) window_->SetMouseCapture(false);
  // Always false, so the button-up is passed on as well.
  return false;
}

void CVideoRenderBase::OnSize() {
  if (!window_) return;
  const VideoRect client = window_->ClientRect();
  std::lock_guard<std::mutex> lock(geometry_lock_);
  // An empty view is not anchored; it follows the client area through ComputeDestination. The new
  // size becomes the base for the next resize, and Show sees the change by comparing
  // CurrentWindowRect.
  if (!view_.Empty())
    view_ = AnchorViewRect(view_, anchor_flags_, client_width_, client_height_, client.Width(),
                           client.Height());
  client_width_ = client.Width();
  client_height_ = client.Height();
}

void CVideoRenderBase::OnDestroy() {
  // Stops the window from calling back into this renderer. The destructor then skips a window that
  // is no longer alive.
  if (window_) window_->SetEventTarget(nullptr);
}
