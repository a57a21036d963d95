// The surface pool of a converting renderer: a reader that runs a little
// behind still gets every picture in order, and one that takes nothing costs
// only the oldest pictures, never memory beyond the pool.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "media/vout/surface_render.h"
#include "tests/video/fake_video_window.h"

namespace {

// A flat 64 x 48 picture whose luma value is `shade`.
struct FlatPicture {
  explicit FlatPicture(uint8_t shade) : y(64 * 48, shade), uv(32 * 24, 128) {
    pic.valid = 1;
    pic.y = y.data();
    pic.u = uv.data();
    pic.v = uv.data();
    pic.width = 64;
    pic.height = 48;
    pic.luma_stride = 64;
    pic.chroma_stride = 32;
  }
  std::vector<uint8_t> y, uv;
  DecodedPicture pic{};
};

class PoolRender : public CSurfaceRender {
 public:
  using CSurfaceRender::CSurfaceRender;
  ~PoolRender() override { CloseSurfaces(); }
};

TEST(SurfacePool, ReaderBehindTheConverterStillGetsEveryPictureInOrder) {
  auto window = std::make_shared<FakeVideoWindow>(VideoRect{0, 0, 64, 48});
  PoolRender render(window, kSurfaceRgb32);
  // What is tested is the order and that nothing is lost while the reader
  // keeps up on average; a machine that stops the reader for longer than
  // the 40 ms a viewer waits would make that a test of the scheduler.
  render.SetReaderPatience(std::chrono::seconds(10), std::chrono::seconds(10));
  FlatPicture first(16);
  ASSERT_EQ(render.Show(first.pic, kDisplayKeepAspect), 0);

  // The reader behaves like a widget: it holds the picture it shows until it
  // takes the next one, and needs a few milliseconds for each.
  constexpr int kPictures = 30;
  std::atomic<bool> done{false};
  std::vector<uint64_t> seen;
  std::atomic<int> seen_count{0};
  std::thread reader([&] {
    CSurfaceRender::ReadyPicture shown;
    while (!done.load() || render.HasReady()) {
      CSurfaceRender::ReadyPicture next;
      if (render.TakeReady(&next)) {
        seen.push_back(next.ordinal);
        ++seen_count;
        shown = std::move(next);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
  });
  // Once the reader shows the first picture, the converter delivers a
  // burst, as after a stall upstream.
  while (seen_count.load() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  for (int i = 1; i < kPictures; ++i) {
    FlatPicture p(static_cast<uint8_t>(16 + i));
    ASSERT_EQ(render.Show(p.pic, kDisplayKeepAspect), 0);
  }
  done = true;
  reader.join();

  ASSERT_EQ(seen.size(), static_cast<size_t>(kPictures));
  for (int i = 0; i < kPictures; ++i) EXPECT_EQ(seen[i], static_cast<uint64_t>(i + 1));
  EXPECT_EQ(render.Dropped(), 0u);
}

TEST(SurfacePool, ReaderThatTakesNothingCostsOnlyTheOldestPictures) {
  auto window = std::make_shared<FakeVideoWindow>(VideoRect{0, 0, 64, 48});
  PoolRender render(window, kSurfaceRgb32);
  for (int i = 0; i < 10; ++i) {
    FlatPicture p(static_cast<uint8_t>(16 + i));
    ASSERT_EQ(render.Show(p.pic, kDisplayKeepAspect), 0);
  }
  EXPECT_EQ(render.Converted(), 10u);
  EXPECT_EQ(render.Dropped(), 10u - CSurfaceRender::kMaxSurfaces);
  std::vector<uint64_t> waiting;
  CSurfaceRender::ReadyPicture p;
  while (render.TakeReady(&p)) waiting.push_back(p.ordinal);
  EXPECT_EQ(waiting, (std::vector<uint64_t>{8, 9, 10}));
  // The newest picture is what Surface() shows.
  EXPECT_EQ(render.Surface(), p.surface);
}

}  // namespace
