// A window without a display for benchmarks whose renderers convert into
// memory: always alive, a fixed client size, never repainted.
#pragma once

#include "media/vout/video_window.h"

class HeadlessVideoWindow : public IVideoWindow {
 public:
  HeadlessVideoWindow(int width = 1920, int height = 1080) : width_(width), height_(height) {}
  bool IsAlive() const override { return true; }
  VideoRect ClientRect() const override { return {0, 0, width_, height_}; }
  VideoRect ScreenRect() const override { return ClientRect(); }
  void Invalidate(bool) override {}
  void PostPictureDrawn(CVideoRenderBase*) override {}
  void SetMouseCapture(bool) override {}
  void SetFocus() override {}
  void SetEventTarget(CVideoRenderBase*) override {}

 private:
  const int width_;
  const int height_;
};
