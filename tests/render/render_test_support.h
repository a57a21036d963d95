// Pieces shared by the render-sink tests: windows without a display whose
// renderers convert into real surfaces, event targets that keep what they
// receive, a sink without the decoder settle delay, and libavcodec's own
// decode of a stream for comparison.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "media/sink/av_render.h"
#include "media/vout/surface_render.h"
#include "tests/video/fake_video_window.h"
#include "tests/video/stream_maker.h"

// A CSurfaceRender that counts its pictures.
class CountingSurfaceRender : public CSurfaceRender {
 public:
  using CSurfaceRender::CSurfaceRender;
  ~CountingSurfaceRender() override { CloseSurfaces(); }
  int pictures = 0;

 protected:
  void PictureReady(bool) override { ++pictures; }
};

// Fake windows whose renderers draw RGB32 surfaces. The factory knows the
// renderer of each window while it lives.
class SurfaceWindowFactory : public IVideoRenderFactory {
 public:
  SurfaceWindowFactory();
  ~SurfaceWindowFactory() override;
  std::shared_ptr<FakeVideoWindow> AddWindow(int width = 352, int height = 288);
  bool IsVideoWindow(WindowHandle w) override;
  std::unique_ptr<CVideoRenderBase> CreateRender(WindowHandle w) override;
  // The renderer attached to window `index` now (null when none).
  CountingSurfaceRender* RenderOf(int index);

  std::vector<std::shared_ptr<FakeVideoWindow>> windows;

 private:
  friend class TrackedRender;
  std::mutex lock_;
  std::map<const IVideoWindow*, CountingSurfaceRender*> live_;  // guarded by lock_
};

// Keeps (message, code, value) of every posted event.
class EventLog : public IAvEventTarget {
 public:
  struct Posted {
    uint32_t message;
    int code;
    intptr_t value;
    bool operator==(const Posted&) const = default;
  };
  void PostAvEvent(uint32_t message, int code, intptr_t value) override {
    std::lock_guard<std::mutex> l(lock_);
    posted_.push_back({message, code, value});
  }
  std::vector<Posted> Posted_() {
    std::lock_guard<std::mutex> l(lock_);
    return posted_;
  }

 private:
  std::mutex lock_;
  std::vector<Posted> posted_;
};

// A sink whose decoders start without the settle delay (unless asked).
class TestAvRender : public CAvRender {
 public:
  using CAvRender::CAvRender;
  void NoSettle() { SetDecoderSettleMs(0); }
};

struct SinkReleaser {
  void operator()(IAvRender* s) const { s->Release(); }
};
template <class T>
using SinkPtr = std::unique_ptr<T, SinkReleaser>;

// The last picture of libavcodec's decode of `units`, converted to RGB32 with
// the reference conversion (rows of width x 4 bytes, no padding).
struct RgbPicture {
  int width = 0, height = 0;
  std::vector<uint8_t> pixels;
};
RgbPicture ReferenceRgb(const std::vector<AccessUnit>& units, bool hevc);

// The RGB32 content of a surface, rows of width x 4 bytes.
RgbPicture SurfacePixels(VideoSurface& s);

// A fresh folder under the temporary folder, removed with the object.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};
