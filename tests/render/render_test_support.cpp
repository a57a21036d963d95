/*
 * Provides the render-test helpers: a factory that hands out counting RGB32 renderers for its fake
 * windows, a libavcodec reference decode converted to RGB32, a copy of a surface's pixels, and a
 * temporary folder. The factory installs itself as the global video render factory while it
 * exists. CreateRender files each renderer in live_ under its window, and TrackedRender's
 * destructor takes that entry back out, so RenderOf reports the window's current renderer or null.
 * live_ is touched only under lock_.
 */
#include "tests/render/render_test_support.h"

#include <cstring>
#include <filesystem>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include "media/vout/yuv_convert.h"

// A counting renderer that tells the factory when it goes.
class TrackedRender : public CountingSurfaceRender {
 public:
  TrackedRender(SurfaceWindowFactory* f, std::shared_ptr<IVideoWindow> w)
      : CountingSurfaceRender(w, kSurfaceRgb32), factory_(f), window_(w.get()) {}
  // A newer renderer may already have replaced this one in live_ for the same window, and the
  // pointer check keeps this destructor from erasing that newer entry.
  ~TrackedRender() override {
    std::lock_guard<std::mutex> l(factory_->lock_);
    auto it = factory_->live_.find(window_);
    if (it != factory_->live_.end() && it->second == this) factory_->live_.erase(it);
  }

 private:
  SurfaceWindowFactory* const factory_;
  // The same key CreateRender used in live_, kept so the destructor can find its entry.
  const IVideoWindow* const window_;
};

// Renderer creation goes through this object until it is destroyed, which clears the global
// factory again.
SurfaceWindowFactory::SurfaceWindowFactory() { SetVideoRenderFactory(this); }
SurfaceWindowFactory::~SurfaceWindowFactory() { SetVideoRenderFactory(nullptr); }

std::shared_ptr<FakeVideoWindow> SurfaceWindowFactory::AddWindow(int width, int height) {
  windows.push_back(std::make_shared<FakeVideoWindow>(VideoRect{0, 0, width, height}));
  return windows.back();
}

// A window that was added but has its alive flag cleared does not count, and neither does any
// handle AddWindow did not return.
bool SurfaceWindowFactory::IsVideoWindow(WindowHandle w) {
  for (auto& x : windows)
    if (x.get() == w) return x->alive;
  return false;
}

// Returns null for handles this factory did not add. A second renderer for the same window
// overwrites the first one's entry in live_.
std::unique_ptr<CVideoRenderBase> SurfaceWindowFactory::CreateRender(WindowHandle w) {
  for (auto& x : windows) {
    if (x.get() != w) continue;
    auto r = std::make_unique<TrackedRender>(this, x);
    std::lock_guard<std::mutex> l(lock_);
    live_[w] = r.get();
    return r;
  }
  return nullptr;
}

// windows.at throws std::out_of_range for an index past the windows added so far.
CountingSurfaceRender* SurfaceWindowFactory::RenderOf(int index) {
  std::lock_guard<std::mutex> l(lock_);
  auto it = live_.find(windows.at(static_cast<size_t>(index)).get());
  return it == live_.end() ? nullptr : it->second;
}

// Decodes on a single thread. take drains every frame that is ready after each packet and
// overwrites out each time, so only the last picture remains. If the codec cannot be opened, the
// result is an empty 0 x 0 picture.
RgbPicture ReferenceRgb(const std::vector<AccessUnit>& units, bool hevc) {
  RgbPicture out;
  const AVCodec* codec = avcodec_find_decoder(hevc ? AV_CODEC_ID_HEVC : AV_CODEC_ID_H264);
  AVCodecContext* ctx = avcodec_alloc_context3(codec);
  ctx->thread_count = 1;
  AVFrame* frame = av_frame_alloc();
  AVPacket* pkt = av_packet_alloc();
  if (avcodec_open2(ctx, codec, nullptr) < 0) return out;
  auto take = [&] {
    while (avcodec_receive_frame(ctx, frame) == 0) {
      out.width = frame->width;
      out.height = frame->height;
      const YuvSource src{frame->data[0],     frame->data[1], frame->data[2], frame->linesize[0],
                          frame->linesize[1], frame->width,   frame->height};
      // Rows are packed at width x 4 bytes: 176 x 144 gives 101376 bytes.
      out.pixels.assign(static_cast<size_t>(frame->width) * frame->height * 4, 0);
      ConvertReference(src, kSurfaceRgb32, out.pixels.data(), frame->width * 4);
      av_frame_unref(frame);
    }
  };
  for (const AccessUnit& u : units) {
    // The packet borrows the unit's bytes and does not copy them.
    pkt->data = const_cast<uint8_t*>(u.data());
    pkt->size = static_cast<int>(u.size());
    avcodec_send_packet(ctx, pkt);
    take();
  }
  // A null packet puts the decoder into drain mode, so frames it still holds for reordering come
  // out in the final take.
  avcodec_send_packet(ctx, nullptr);
  take();
  av_packet_free(&pkt);
  av_frame_free(&frame);
  avcodec_free_context(&ctx);
  return out;
}

// The copy goes row by row because the locked pitch can be wider than width x 4. The lock lasts
// until locked leaves scope at return.
RgbPicture SurfacePixels(VideoSurface& s) {
  RgbPicture out;
  out.width = s.Width();
  out.height = s.Height();
  out.pixels.resize(static_cast<size_t>(s.Width()) * s.Height() * 4);
  VideoSurfaceLock locked(s);
  for (int y = 0; y < s.Height(); ++y)
    memcpy(out.pixels.data() + static_cast<size_t>(y) * s.Width() * 4,
           locked.bits() + static_cast<size_t>(y) * locked.pitch(),
           static_cast<size_t>(s.Width()) * 4);
  return out;
}

TempDir::TempDir() {
  // mkdtemp replaces the trailing XXXXXX in place and creates the folder, which is why the pattern
  // must be a writable string.
  std::string pattern = (std::filesystem::temp_directory_path() / "zorvix-render-XXXXXX").string();
  path_ = mkdtemp(pattern.data());
}

TempDir::~TempDir() {
  // The error_code overload keeps the destructor from throwing if the folder is already gone.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}
