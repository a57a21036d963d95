/*
 * Keeps, per VideoWidget, the state a media thread may read without Qt, plus a registry from raw
 * window pointers to weak references so handles can be checked. Create registers, Find turns a
 * handle back into a live window, the widget pushes geometry and ends with MarkGone, and the event
 * target is swapped under target_lock_.
 */
#include "platform/qt/qt_video_window.h"

#include <unordered_map>

#include "platform/qt/video_widget.h"

namespace {

// Handles of the windows that exist. A stale handle finds nothing.
std::mutex g_registry_lock;
std::unordered_map<const IVideoWindow*, std::weak_ptr<QtVideoWindow>>& Registry() {
  static auto* registry = new std::unordered_map<const IVideoWindow*, std::weak_ptr<QtVideoWindow>>;
  return *registry;
}

}  // namespace

QtVideoWindow::QtVideoWindow(VideoWidget* widget)
    : widget_(widget), post_(WindowPost::For(widget)) {}

std::shared_ptr<QtVideoWindow> QtVideoWindow::Create(VideoWidget* widget) {
  std::shared_ptr<QtVideoWindow> w(new QtVideoWindow(widget));
  std::lock_guard<std::mutex> lock(g_registry_lock);
  // Keyed by the raw pointer that serves as the handle; the weak_ptr lets a stale entry fail to
  // lock instead of keeping the window alive.
  Registry()[w.get()] = w;
  return w;
}

std::shared_ptr<QtVideoWindow> QtVideoWindow::Find(WindowHandle handle) {
  if (handle == nullptr) return nullptr;
  std::lock_guard<std::mutex> lock(g_registry_lock);
  auto it = Registry().find(handle);
  if (it == Registry().end()) return nullptr;
  std::shared_ptr<QtVideoWindow> w = it->second.lock();
  // A window still referenced but whose widget called MarkGone is refused too.
  return w && w->IsAlive() ? w : nullptr;
}

QtVideoWindow::~QtVideoWindow() {
  std::lock_guard<std::mutex> lock(g_registry_lock);
  auto it = Registry().find(this);
  // Erases only an expired entry, so it never drops a registration whose window is still alive.
  if (it != Registry().end() && it->second.expired()) Registry().erase(it);
}

VideoRect QtVideoWindow::ClientRect() const { return {0, 0, width_.load(), height_.load()}; }

VideoRect QtVideoWindow::ScreenRect() const {
  const int x = screen_x_.load(), y = screen_y_.load();
  return {x, y, x + width_.load(), y + height_.load()};
}

void QtVideoWindow::SetGeometry(int width, int height, int screen_x, int screen_y) {
  width_ = width;
  height_ = height;
  screen_x_ = screen_x;
  screen_y_ = screen_y;
}

bool QtVideoWindow::PostToWidget(std::function<void(VideoWidget*)> fn) {
  if (!alive_.load()) return false;
  VideoWidget* w = widget_;
  // Runs only while the widget exists: Qt drops calls queued to a destroyed object.
  return post_->Post([w, fn = std::move(fn)] { fn(w); });
}

void QtVideoWindow::Invalidate(bool erase) {
  PostToWidget([](VideoWidget* w) { w->update(); });
}

void QtVideoWindow::PostPictureDrawn(CVideoRenderBase* renderer) {
  PostToWidget([renderer](VideoWidget* w) { w->NotifyPictureDrawn(renderer); });
}

void QtVideoWindow::SetFocus() {
  PostToWidget([](VideoWidget* w) { w->setFocus(Qt::MouseFocusReason); });
}

void QtVideoWindow::SetEventTarget(CVideoRenderBase* target) {
  std::lock_guard<std::mutex> lock(target_lock_);
  target_ = target;
  // Holding the lock makes this wait for a WithTarget call in progress; the new target stays
  // inactive until ActivateTarget.
  target_active_ = false;
}

void QtVideoWindow::ActivateTarget(CVideoRenderBase* target) {
  std::lock_guard<std::mutex> lock(target_lock_);
  // Only the target set last is activated, so a renderer replaced meanwhile never receives events.
  if (target_ == target) target_active_ = true;
}

bool QtVideoWindow::WithTarget(const std::function<bool(CVideoRenderBase*)>& fn) {
  std::lock_guard<std::mutex> lock(target_lock_);
  if (!target_ || !target_active_) return false;
  return fn(target_);
}

void QtVideoWindow::MarkGone() {
  // Cleared first so PostToWidget stops queueing calls before the target is dropped.
  alive_ = false;
  post_->Forget();
  std::lock_guard<std::mutex> lock(target_lock_);
  target_ = nullptr;
  target_active_ = false;
}
