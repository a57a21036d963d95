// Plain top-level windows that show video, for tools (zorvix-cli --window):
// the Qt application, the video path and the event loop behind an interface
// free of Qt, so the tools need no Qt of their own.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "media/vout/video_window.h"

class PlainVideoWindows {
 public:
  virtual ~PlainVideoWindows() = default;

  // A new shown window of that title and client size; its handle goes to a
  // render sink (LensView::window or the one-window constructor).
  virtual WindowHandle AddWindow(const std::string& title, int width, int height) = 0;

  // Runs the event loop for `seconds`, calling `each_second` once a second;
  // returns early when it returns false or every window was closed.
  virtual void Run(int seconds, const std::function<bool(int second)>& each_second) = 0;
};

// Creates the application (once per process) and installs the video path.
// Null, with `error` set, when no display can be opened.
std::unique_ptr<PlainVideoWindows> CreatePlainVideoWindows(std::string* error);
