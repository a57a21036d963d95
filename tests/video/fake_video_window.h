// A window and a renderer without a display, recording what the media code
// asks of them.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "media/vout/video_render_base.h"
#include "tests/video/stream_maker.h"

// Window without a display: counters and flags record each call a renderer makes, and the public
// origin fields let tests place the window on the screen.
class FakeVideoWindow : public IVideoWindow {
 public:
  explicit FakeVideoWindow(VideoRect client = {0, 0, 640, 480}) : client_(client) {}
  bool IsAlive() const override { return alive; }
  VideoRect ClientRect() const override { return client_; }
  // The screen rectangle is the client rectangle shifted by the origin; the defaults give (100,
  // 50, 740, 530).
  VideoRect ScreenRect() const override {
    return {origin_x + client_.left, origin_y + client_.top, origin_x + client_.right,
            origin_y + client_.bottom};
  }
  void Invalidate(bool erase) override { ++invalidations; }
  void PostPictureDrawn(CVideoRenderBase*) override { ++pictures_drawn; }
  void SetMouseCapture(bool c) override { captured = c; }
  void SetFocus() override { focused = true; }
  void SetEventTarget(CVideoRenderBase* t) override { target = t; }

  // Replaces the client rectangle and, once a renderer has registered through SetEventTarget,
  // calls its OnSize as a real resize would.
  void Resize(int w, int h) {
    client_ = {0, 0, w, h};
    if (target) target->OnSize();
  }

  bool alive = true;
  int origin_x = 100, origin_y = 50;
  int invalidations = 0;
  int pictures_drawn = 0;
  bool captured = false;
  bool focused = false;
  // Set through SetEventTarget; the window does not own it.
  CVideoRenderBase* target = nullptr;

 private:
  VideoRect client_;
};

// Renderer that draws nothing: each Draw records plane sums at the current picture size, so tests
// compare pictures through their sums.
class FakeVideoRender : public CVideoRenderBase {
 public:
  FakeVideoRender(std::shared_ptr<IVideoWindow> w, bool use_window_rect = true)
      : CVideoRenderBase(std::move(w), use_window_rect) {}
  ~FakeVideoRender() override { CloseSurfaces(); }
  void Redraw() override { ++redraws; }
  int OpenSurfaces(int width, int height) override {
    // With fail_open set, the open fails with -1 and is not counted.
    if (fail_open) return -1;
    ++opens;
    return 0;
  }
  void CloseSurfaces() override {}
  int Draw(const uint8_t* y, int luma_stride, const uint8_t* u, const uint8_t* v, int chroma_stride,
           int display_mode) override {
    drawn.push_back(SumPlanes(y, u, v, luma_stride, chroma_stride, pic_width_, pic_height_));
    return 0;
  }

  bool fail_open = false;
  int opens = 0;
  int redraws = 0;
  std::vector<PlaneSums> drawn;
};

// Hands out FakeVideoRenders for the windows it knows.
class FakeRenderFactory : public IVideoRenderFactory {
 public:
  std::shared_ptr<FakeVideoWindow> AddWindow() {
    windows.push_back(std::make_shared<FakeVideoWindow>());
    return windows.back();
  }
  // Matches the handle against the known windows by pointer; a known window whose alive flag is
  // false does not count as a video window.
  bool IsVideoWindow(WindowHandle w) override {
    for (auto& x : windows)
      if (x.get() == w) return x->alive;
    return false;
  }
  // Returns null for an unknown handle. The caller owns each render, and the factory keeps only a
  // raw pointer to it.
  std::unique_ptr<CVideoRenderBase> CreateRender(WindowHandle w) override {
    for (auto& x : windows)
      if (x.get() == w) {
        auto r = std::make_unique<FakeVideoRender>(x);
        renders.push_back(r.get());
        return r;
      }
    return nullptr;
  }
  std::vector<std::shared_ptr<FakeVideoWindow>> windows;
  std::vector<FakeVideoRender*> renders;  // not owned; valid while attached
};
