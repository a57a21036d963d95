// CAvRender without a display: fake windows whose renderers convert into real
// surfaces, the null sound backend, real H.264 streams made with libx264.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "codecs/voice/g711.h"
#include "media/av_types.h"
#include "tests/render/render_test_support.h"

namespace {

constexpr uint32_t kH264Lens0 = MakeFrameType(CODEC_H264, 0);
constexpr uint32_t kH264Lens1 = MakeFrameType(CODEC_H264, 1);

class AvRenderTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    setenv("ZORVIX_SOUND", "null", 1);
    stream_ = new std::vector<AccessUnit>(EncodeTestStream(StreamSpec(false, 176, 144, 6)));
    other_ = new std::vector<AccessUnit>(EncodeTestStream(StreamSpec(false, 128, 96, 3)));
  }
  static void TearDownTestSuite() {
    delete stream_;
    delete other_;
    unsetenv("ZORVIX_SOUND");
  }

  // A sink over two windows of the factory, with both event targets.
  SinkPtr<TestAvRender> TwoLensSink() {
    LensView views[2];
    views[0].window = factory_.AddWindow().get();
    views[1].window = factory_.AddWindow().get();
    auto sink = SinkPtr<TestAvRender>(new TestAvRender(views, 2, notify_, timeline_, kMsgRunOnUi));
    sink->NoSettle();
    return sink;
  }

  static void Feed(IAvRender* sink, uint32_t type, const std::vector<AccessUnit>& units,
                   size_t count = SIZE_MAX) {
    for (size_t i = 0; i < units.size() && i < count; ++i)
      sink->OnFrame(type, static_cast<uint32_t>(40 * i), units[i].data(),
                    static_cast<uint32_t>(units[i].size()), i == 0);
  }

  static std::vector<AccessUnit>* stream_;
  static std::vector<AccessUnit>* other_;
  SurfaceWindowFactory factory_;
  std::shared_ptr<EventLog> notify_ = std::make_shared<EventLog>();
  std::shared_ptr<EventLog> timeline_ = std::make_shared<EventLog>();
};
std::vector<AccessUnit>* AvRenderTest::stream_ = nullptr;
std::vector<AccessUnit>* AvRenderTest::other_ = nullptr;

TEST_F(AvRenderTest, FramesAreDecodedIntoTheWindowsSurfaceExactlyAsTheReference) {
  ASSERT_FALSE(stream_->empty());
  auto window = factory_.AddWindow();
  // The one-window form, with the real settle delay of a new decoder.
  SinkPtr<TestAvRender> sink(new TestAvRender(window.get(), notify_));
  const auto start = std::chrono::steady_clock::now();
  Feed(sink.get(), kH264Lens0, *stream_);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(kDecoderSettleMs));

  CountingSurfaceRender* r = factory_.RenderOf(0);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->pictures, static_cast<int>(stream_->size()));
  EXPECT_EQ(window->pictures_drawn, static_cast<int>(stream_->size()));
  auto surface = r->Surface();
  ASSERT_NE(surface, nullptr);
  RgbPicture want = ReferenceRgb(*stream_, false);
  RgbPicture got = SurfacePixels(*surface);
  EXPECT_EQ(got.width, 176);
  EXPECT_EQ(got.height, 144);
  EXPECT_TRUE(got.pixels == want.pixels);
  // One window: lens 0 over the whole client area, stretching with it.
  EXPECT_EQ(sink->View(0).anchor_flags, kAnchorStretch);
  EXPECT_TRUE(sink->View(0).rect.Empty());
}

TEST_F(AvRenderTest, ViewRectangleIsGivenToTheDecodersRenderer) {
  LensView view;
  view.window = factory_.AddWindow(400, 300).get();
  view.anchor_flags = 5;
  view.rect = {10, 20, 110, 100};
  SinkPtr<TestAvRender> sink(new TestAvRender(&view, 1, notify_, nullptr, 0));
  sink->NoSettle();
  Feed(sink.get(), kH264Lens0, *stream_, 1);
  ASSERT_NE(factory_.RenderOf(0), nullptr);
  EXPECT_EQ(factory_.RenderOf(0)->ViewRect(), view.rect);
  // 176 x 144 fitted into 100 x 80 keeping the aspect ratio.
  EXPECT_EQ(factory_.RenderOf(0)->Geometry().dest.Height(), 80);
}

TEST_F(AvRenderTest, EventsReachTheirWindows) {
  auto sink = TwoLensSink();
  struct Case {
    int code;
    intptr_t value;
    bool to_event_window;
  };
  const Case cases[] = {{2, 11, false},     {1, 12, false},        {7, 13, true},
                        {8, 14, true},      {9, 1700000000, true}, {10, 1700000100, true},
                        {-10005, 15, false}};
  std::vector<EventLog::Posted> want_notify, want_timeline;
  for (const Case& c : cases) {
    sink->OnEvent(c.code, c.value);
    if (c.to_event_window)
      want_timeline.push_back({kMsgRunOnUi, c.code, c.value});
    else
      want_notify.push_back({kMsgAvEvent, c.code, c.value});
  }
  EXPECT_EQ(notify_->Posted_(), want_notify);
  EXPECT_EQ(timeline_->Posted_(), want_timeline);

  // A sink of one window has no event window: codes 7 to 10 are dropped.
  auto notify2 = std::make_shared<EventLog>();
  SinkPtr<TestAvRender> one(new TestAvRender(factory_.AddWindow().get(), notify2));
  for (const Case& c : cases) one->OnEvent(c.code, c.value);
  EXPECT_EQ(notify2->Posted_(), want_notify);
}

TEST_F(AvRenderTest, SnapshotIsWrittenByTheNextLensZeroFrame) {
  TempDir dir;
  const std::string path = dir.path() + "/snap.jpg";
  auto sink = TwoLensSink();
  Feed(sink.get(), kH264Lens0, *stream_, 2);
  ASSERT_TRUE(sink->Snapshot(path.c_str()));
  EXPECT_FALSE(std::filesystem::exists(path));  // nothing until a frame comes
  // A lens-1 frame does not write it.
  Feed(sink.get(), kH264Lens1, *other_, 1);
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_TRUE(sink->HasPendingSnapshot());

  sink->OnFrame(kH264Lens0, 80, (*stream_)[2].data(), static_cast<uint32_t>((*stream_)[2].size()),
                0);
  EXPECT_FALSE(sink->HasPendingSnapshot());
  std::ifstream in(path, std::ios::binary);
  ASSERT_TRUE(in.good());
  unsigned char soi[2] = {};
  in.read(reinterpret_cast<char*>(soi), 2);
  EXPECT_EQ(soi[0], 0xFF);
  EXPECT_EQ(soi[1], 0xD8);

  // A path that cannot be opened is used up without a file.
  const std::string bad = dir.path() + "/missing/snap.jpg";
  sink->Snapshot(bad.c_str());
  sink->OnFrame(kH264Lens0, 120, (*stream_)[3].data(), static_cast<uint32_t>((*stream_)[3].size()),
                0);
  EXPECT_FALSE(sink->HasPendingSnapshot());
  EXPECT_FALSE(std::filesystem::exists(bad));
}

TEST_F(AvRenderTest, SnapshotWithoutAPictureIsForgotten) {
  TempDir dir;
  const std::string path = dir.path() + "/snap.jpg";
  LensView view;  // lens 0 without a window: no decoder, no picture
  SinkPtr<TestAvRender> sink(new TestAvRender(&view, 1, notify_, nullptr, 0));
  sink->Snapshot(path.c_str());
  Feed(sink.get(), kH264Lens0, *stream_, 1);
  EXPECT_FALSE(sink->HasDecoder(0));
  EXPECT_FALSE(sink->HasPendingSnapshot());
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(AvRenderTest, SwapLensesExchangesTheWindows) {
  auto sink = TwoLensSink();
  WindowHandle w0 = factory_.windows[0].get(), w1 = factory_.windows[1].get();
  sink->SwapLenses();  // one decoder missing: nothing happens
  EXPECT_EQ(sink->View(0).window, w0);

  Feed(sink.get(), kH264Lens0, *stream_, 2);
  Feed(sink.get(), kH264Lens1, *other_, 2);
  ASSERT_NE(factory_.RenderOf(0), nullptr);
  EXPECT_EQ(factory_.RenderOf(0)->Surface()->Width(), 176);
  EXPECT_EQ(factory_.RenderOf(1)->Surface()->Width(), 128);

  sink->SwapLenses();
  EXPECT_EQ(sink->View(0).window, w1);
  EXPECT_EQ(sink->View(1).window, w0);
  sink->OnFrame(kH264Lens0, 80, (*stream_)[2].data(), static_cast<uint32_t>((*stream_)[2].size()),
                0);
  sink->OnFrame(kH264Lens1, 80, (*other_)[2].data(), static_cast<uint32_t>((*other_)[2].size()), 0);
  // Lens 0 now draws into the second window and lens 1 into the first.
  ASSERT_NE(factory_.RenderOf(1), nullptr);
  ASSERT_NE(factory_.RenderOf(0), nullptr);
  EXPECT_EQ(factory_.RenderOf(1)->Surface()->Width(), 176);
  EXPECT_EQ(factory_.RenderOf(0)->Surface()->Width(), 128);

  sink->SwapLenses();
  EXPECT_EQ(sink->View(0).window, w0);
}

TEST_F(AvRenderTest, StreamStopDropsOnlyThatLensDecoderOrTheSoundPlayer) {
  auto sink = TwoLensSink();
  Feed(sink.get(), kH264Lens0, *stream_, 1);
  Feed(sink.get(), kH264Lens1, *other_, 1);
  const uint8_t alaw[160] = {0xD5};
  sink->OnFrame(CODEC_G711A, 0, alaw, sizeof(alaw), 0);
  ASSERT_TRUE(sink->HasDecoder(0) && sink->HasDecoder(1) && sink->HasSoundPlayer());

  sink->OnStreamStop(kH264Lens1);
  EXPECT_TRUE(sink->HasDecoder(0));
  EXPECT_FALSE(sink->HasDecoder(1));
  EXPECT_EQ(factory_.RenderOf(1), nullptr);
  EXPECT_EQ(factory_.windows[1]->target, nullptr);  // no events routed to a dead renderer

  sink->SoundOff();
  sink->OnStreamStop(CODEC_G711A);
  EXPECT_FALSE(sink->HasSoundPlayer());
  EXPECT_FALSE(sink->IsSoundOff());  // a stopped sound stream clears the muted flag

  // The next frame of the stopped lens makes a new decoder.
  Feed(sink.get(), kH264Lens1, *other_, 1);
  EXPECT_TRUE(sink->HasDecoder(1));
  EXPECT_NE(factory_.RenderOf(1), nullptr);
}

TEST_F(AvRenderTest, SoundPlayerCodecMuteAndTalkback) {
  auto sink = TwoLensSink();
  uint8_t frame[320];
  for (size_t i = 0; i < sizeof(frame); ++i) frame[i] = UlawCompress(static_cast<int16_t>(i * 50));

  // Talkback (lens 1) is never played and does not choose the codec.
  sink->OnFrame(kTalkbackFrameType, 0, frame, sizeof(frame), 0);
  EXPECT_FALSE(sink->HasSoundPlayer());

  sink->OnFrame(CODEC_G711U, 0, frame, sizeof(frame), 0);
  ASSERT_TRUE(sink->HasSoundPlayer());
  EXPECT_EQ(sink->SoundCodec(), static_cast<uint32_t>(CODEC_G711U));
  EXPECT_EQ(sink->SoundFramesPlayed(), 1u);
  sink->OnFrame(kTalkbackFrameType, 40, frame, sizeof(frame), 0);
  EXPECT_EQ(sink->SoundFramesPlayed(), 1u);

  // Muted frames are not played; a later frame of another codec keeps the first codec.
  sink->SoundOff();
  EXPECT_TRUE(sink->IsSoundOff());
  sink->OnFrame(CODEC_G711A, 80, frame, sizeof(frame), 0);
  EXPECT_EQ(sink->SoundFramesPlayed(), 1u);
  sink->SoundOn();
  sink->OnFrame(CODEC_G711A, 120, frame, sizeof(frame), 0);
  EXPECT_EQ(sink->SoundFramesPlayed(), 2u);
  EXPECT_EQ(sink->SoundCodec(), static_cast<uint32_t>(CODEC_G711U));

  // Codec 0 and unknown codecs do nothing.
  sink->OnFrame(0, 0, frame, sizeof(frame), 0);
  sink->OnFrame(60, 0, frame, sizeof(frame), 0);
  EXPECT_EQ(sink->SoundFramesPlayed(), 2u);
}

TEST_F(AvRenderTest, MuteBeforeTheFirstSoundFrameStays) {
  auto sink = TwoLensSink();
  const uint8_t frame[160] = {0x55};
  sink->SoundOff();
  sink->OnFrame(CODEC_G711A, 0, frame, sizeof(frame), 0);
  EXPECT_TRUE(sink->HasSoundPlayer());
  EXPECT_TRUE(sink->IsSoundOff());
  EXPECT_EQ(sink->SoundFramesPlayed(), 0u);
}

TEST_F(AvRenderTest, LensWithoutWindowGetsNoDecoderAndJpegIsRefusedQuietly) {
  LensView views[2];
  views[0].window = factory_.AddWindow().get();
  SinkPtr<TestAvRender> sink(new TestAvRender(views, 2, notify_, nullptr, 0));
  sink->NoSettle();
  Feed(sink.get(), kH264Lens1, *other_, 2);
  EXPECT_FALSE(sink->HasDecoder(1));

  // A JPEG stream gets a decoder for its window but nothing is drawn.
  const uint8_t jpeg[] = {0xFF, 0xD8, 0xFF, 0xE0, 0, 0, 0, 0};
  sink->OnFrame(CODEC_JPEG, 0, jpeg, sizeof(jpeg), 1);
  EXPECT_TRUE(sink->HasDecoder(0));
  ASSERT_NE(factory_.RenderOf(0), nullptr);
  EXPECT_EQ(factory_.RenderOf(0)->pictures, 0);
}

TEST_F(AvRenderTest, AWindowGoneBeforeTheFirstFrameIsNotDrawnInto) {
  auto window = factory_.AddWindow();
  SinkPtr<TestAvRender> sink(new TestAvRender(window.get(), notify_));
  sink->NoSettle();
  window->alive = false;
  Feed(sink.get(), kH264Lens0, *stream_, 3);
  EXPECT_TRUE(sink->HasDecoder(0));  // still decodes (snapshots)
  EXPECT_EQ(factory_.RenderOf(0), nullptr);
  EXPECT_EQ(window->pictures_drawn, 0);
}

}  // namespace
