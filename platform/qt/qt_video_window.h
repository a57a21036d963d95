// QtVideoWindow: the IVideoWindow of one VideoWidget, the bridge between the
// widget (GUI thread) and the renderer that draws for it (media thread). The
// WindowHandle the user interface hands to a render sink is this object.
//
// It keeps what the media thread asks about (client size, screen position,
// alive) in atomics updated by the widget, and the renderer that receives the
// widget's mouse and size events under target_lock_, so that
// SetEventTarget(nullptr) returning means no event reaches that renderer any
// more. A process-wide registry maps handles to live windows.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

#include "media/vout/video_window.h"
#include "platform/qt/window_post.h"

class VideoWidget;

class QtVideoWindow : public IVideoWindow, public std::enable_shared_from_this<QtVideoWindow> {
 public:
  // GUI thread, from the widget's constructor. Registers the window.
  static std::shared_ptr<QtVideoWindow> Create(VideoWidget* widget);
  // The live window behind `handle`, or null (unknown or gone). Any thread.
  static std::shared_ptr<QtVideoWindow> Find(WindowHandle handle);
  ~QtVideoWindow() override;

  // --- IVideoWindow (any thread) ---
  bool IsAlive() const override { return alive_.load(); }
  VideoRect ClientRect() const override;
  VideoRect ScreenRect() const override;
  void Invalidate(bool erase) override;
  void PostPictureDrawn(CVideoRenderBase* renderer) override;
  // Qt keeps the mouse with the widget while a button is held: nothing to do.
  void SetMouseCapture(bool captured) override {}
  void SetFocus() override;
  // The target receives events only after ActivateTarget (its constructor
  // has finished); null stops delivery, waiting for one in progress.
  void SetEventTarget(CVideoRenderBase* target) override;

  // --- renderer side ---
  void ActivateTarget(CVideoRenderBase* target);
  // Runs `fn` with the widget on the GUI thread later, if it still exists.
  bool PostToWidget(std::function<void(VideoWidget*)> fn);

  // --- widget side (GUI thread) ---
  // Runs `fn` on the active target under the target lock; false when none.
  bool WithTarget(const std::function<bool(CVideoRenderBase*)>& fn);
  void SetGeometry(int width, int height, int screen_x, int screen_y);
  // The widget is being destroyed: not alive, no target, nothing posted.
  void MarkGone();
  VideoWidget* Widget() const { return widget_; }  // GUI thread, while alive

 private:
  explicit QtVideoWindow(VideoWidget* widget);

  VideoWidget* const widget_;
  const std::shared_ptr<WindowPost> post_;
  std::atomic<bool> alive_{true};
  std::atomic<int> width_{0}, height_{0}, screen_x_{0}, screen_y_{0};

  std::mutex target_lock_;
  CVideoRenderBase* target_ = nullptr;  // guarded by target_lock_
  bool target_active_ = false;          // guarded by target_lock_
};
