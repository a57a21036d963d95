// The base of every video renderer: where in its window the picture goes
// (stretched, centred 1:1, or fitted), how the view follows window resizes,
// and digital zoom with the mouse wheel and a small navigator picture.
// Subclasses put pictures on the screen (surfaces, presenter).
//
// Threads: Show (and so OpenSurfaces, ReopenSurfaces, Draw) runs on the thread
// that delivers frames; the On* event handlers run on the window's thread.
// geometry_lock_ keeps the two apart; UpdateLayout and UpdateZoomFrame are
// called with it held and must not take any lock the presenter holds while it
// calls Geometry().
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

#include "media/decode/decoded_picture.h"
#include "media/vout/render_geometry.h"
#include "media/vout/video_window.h"

// A consistent copy of a renderer's rectangles, for the presenter.
struct VideoGeometry {
  VideoRect dest;        // where the picture goes, client coordinates
  VideoRect src;         // the part of the picture shown, picture coordinates
  VideoRect navigator;   // client coordinates; drawn only while zoomed
  VideoRect zoom_frame;  // the source rectangle inside the navigator
  int pic_width = 0;
  int pic_height = 0;
  int display_mode = kDisplayStretch;
  bool zoomed = false;
};

class CVideoRenderBase {
 public:
  // `use_window_rect`: moves of the window (not only resizes) relayout too.
  CVideoRenderBase(std::shared_ptr<IVideoWindow> window, bool use_window_rect);
  virtual ~CVideoRenderBase();
  CVideoRenderBase(const CVideoRenderBase&) = delete;
  CVideoRenderBase& operator=(const CVideoRenderBase&) = delete;

  // --- operations of the subclass, in slot order ---
  // Shows the last drawn picture again (after a zoom or pan).
  virtual void Redraw() = 0;
  // Paints the window's area black. Default: nothing.
  virtual void ClearWindow() {}
  // Creates the surfaces for a picture size; 0 on success, -1 on failure.
  virtual int OpenSurfaces(int width, int height) = 0;
  // Converts the picture into the surface and schedules its presentation.
  // 0 on success; -1 not open, -3 surface unavailable, -9 no surfaces.
  virtual int Draw(const uint8_t* y, int luma_stride, const uint8_t* u, const uint8_t* v,
                   int chroma_stride, int display_mode) = 0;
  // Recomputes the zoom frame inside the navigator. Called with the lock held.
  virtual void UpdateZoomFrame();
  // Recomputes the navigator and resets the zoom. Called with the lock held.
  virtual void UpdateLayout();
  // CloseSurfaces, then OpenSurfaces.
  virtual int ReopenSurfaces(int width, int height);
  // Frees the surfaces (safe to call twice).
  virtual void CloseSurfaces() = 0;

  // --- base operations ---
  // Sets the view rectangle (null or empty: the whole client area) and its
  // anchor flags; the next picture is laid out anew.
  void SetView(const VideoRect* rect, uint32_t anchor_flags);
  // Lays out (when needed) and draws one picture; Draw's result, or -1 when the
  // surfaces cannot be opened.
  int Show(const DecodedPicture& picture, int display_mode);

  // --- window events (the window's thread); true when consumed ---
  bool OnMouseWheel(int delta);
  bool OnLButtonDown(int x, int y);
  bool OnMouseMove(int x, int y);
  bool OnLButtonUp();
  void OnSize();     // after the window handled its resize
  void OnDestroy();  // the window is going away: stop routing events here

  IVideoWindow* Window() const { return window_.get(); }
  bool IsOpen() const { return opened_; }
  VideoGeometry Geometry() const;
  VideoRect ViewRect() const;
  void SetZoomEnabled(bool enabled);

 protected:
  // The rectangle whose change triggers a relayout: the screen rectangle when
  // moves count, else the client rectangle.
  VideoRect CurrentWindowRect() const;
  // Destination rectangle from the view (or client) rectangle. Lock held.
  void ComputeDestination();
  // After a zoom or pan: keep src inside, update the frame. Lock held.
  void AfterZoomChange();

  const std::shared_ptr<IVideoWindow> window_;
  const bool use_window_rect_;
  bool opened_ = false;  // delivering thread only

  mutable std::mutex geometry_lock_;
  // Guarded by geometry_lock_:
  bool zoom_enabled_ = true;
  bool relayout_pending_ = false;
  bool relayout_invalidate_ = false;
  VideoRect view_;
  uint32_t anchor_flags_ = kAnchorDefault;
  int client_width_ = 0;
  int client_height_ = 0;
  VideoRect dest_;
  VideoRect src_;
  VideoRect navigator_;
  VideoRect zoom_frame_;
  bool dragging_ = false;
  int pic_width_ = 0;
  int pic_height_ = 0;
  int display_mode_ = kDisplayStretch;
  VideoRect last_window_rect_;
};
