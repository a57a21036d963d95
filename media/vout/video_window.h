// What the video path needs of a window, and how renderers are made for one.
// The platform layer implements both; the media code never sees a toolkit.
#pragma once

#include <memory>

#include "media/vout/video_rect.h"

class CVideoRenderBase;

// A window a renderer draws into. Every call may come from any thread (the
// media thread that draws, or the window's own thread), so implementations keep
// the geometry they report in thread-safe form.
class IVideoWindow {
 public:
  virtual ~IVideoWindow() = default;

  // False once the window is gone; everything else then does nothing.
  virtual bool IsAlive() const = 0;
  // The client area, in client coordinates (left and top are 0).
  virtual VideoRect ClientRect() const = 0;
  // The client area in screen coordinates: changes when the window moves.
  virtual VideoRect ScreenRect() const = 0;
  // Asks for a repaint of the whole window, erasing the background first when set.
  virtual void Invalidate(bool erase) = 0;
  // Tells the window, on its own thread and without waiting, that `renderer`
  // has drawn a picture.
  virtual void PostPictureDrawn(CVideoRenderBase* renderer) = 0;
  // Mouse capture while the navigator is dragged, and the keyboard focus.
  virtual void SetMouseCapture(bool captured) = 0;
  virtual void SetFocus() = 0;
  // Routes the window's wheel, button, move, size and destroy events to
  // `target` (null: back to the window alone). After a call with null returns,
  // no event reaches the previous target.
  virtual void SetEventTarget(CVideoRenderBase* target) = 0;
};

// The window the user interface names when it attaches a video view. An
// opaque identity; whether it is still a live window is the factory's to say.
using WindowHandle = IVideoWindow*;

// Makes renderers; the platform layer registers one per process.
class IVideoRenderFactory {
 public:
  virtual ~IVideoRenderFactory() = default;
  // True while `window` is a live window this factory can draw into.
  virtual bool IsVideoWindow(WindowHandle window) = 0;
  // A renderer for `window`, or null.
  virtual std::unique_ptr<CVideoRenderBase> CreateRender(WindowHandle window) = 0;
};

// The process-wide factory (null until the platform layer sets one; then
// decoders attach no windows). Set it before the first decoder is created.
void SetVideoRenderFactory(IVideoRenderFactory* factory);
IVideoRenderFactory* GetVideoRenderFactory();
