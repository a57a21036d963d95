// Renderer geometry: destination rectangles, anchors, wheel zoom, navigator,
// dragging, and the relayout rules of CVideoRenderBase.
#include <gtest/gtest.h>

#include "media/vout/render_geometry.h"
#include "media/vout/video_render_base.h"
#include "tests/video/fake_video_window.h"

namespace {

struct DestCase {
  const char* name;
  VideoRect start;
  int mode, w, h;
  VideoRect want;
};

// Modes seen here: 0 stretches, 1 centres 1:1 when the picture fits and fits it otherwise, and 2
// or an unknown mode fits by aspect. Fitting 640x360 into 400x400 gives height 400 x 360 / 640 =
// 225 and top (400 - 225) / 2 = 87. A picture at least twice as tall as it is wide is laid out at
// half height, so 640x1440 fits as 640x720, with width 355 and left 22.
TEST(RenderGeometry, DestinationRectangle) {
  const DestCase cases[] = {
      {"stretch", {0, 0, 400, 400}, 0, 640, 360, {0, 0, 400, 400}},
      {"fit wide picture", {0, 0, 400, 400}, 2, 640, 360, {0, 87, 400, 312}},
      {"fit tall view ratio", {0, 0, 800, 300}, 2, 640, 360, {133, 0, 666, 300}},
      {"tall picture as half", {0, 0, 400, 400}, 2, 640, 1440, {22, 0, 377, 400}},
      {"centre when it fits", {0, 0, 640, 480}, 1, 320, 240, {160, 120, 480, 360}},
      {"centre too big falls back", {0, 0, 640, 480}, 1, 1280, 720, {0, 60, 640, 420}},
      {"centre tall picture too tall", {0, 0, 640, 480}, 1, 320, 640, {80, 0, 560, 480}},
      {"view rectangle offset", {10, 20, 410, 420}, 2, 640, 360, {10, 107, 410, 332}},
      {"unknown mode fits", {0, 0, 400, 400}, 7, 640, 360, {0, 87, 400, 312}},
      {"empty view", {0, 0, 0, 0}, 2, 640, 360, {0, 0, 0, 0}},
  };
  for (const DestCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DestinationRect(c.start, c.mode, c.w, c.h), c.want);
  }
}

struct AnchorCase {
  const char* name;
  uint32_t flags;
  VideoRect want;  // view {10, 20, 110, 70} in 400x300, window grown to 500x360
};

// The window grows by 100 x 60. Stretch adds this to right and bottom, a right or bottom anchor
// moves the view by it, and centring moves the view by half, 50 x 30.
TEST(RenderGeometry, AnchorsOnResize) {
  const AnchorCase cases[] = {
      {"top left fixed", kAnchorDefault, {10, 20, 110, 70}},
      {"stretch", kAnchorStretch, {10, 20, 210, 130}},
      {"right moves", kAnchorRight, {110, 20, 210, 70}},
      {"bottom moves", kAnchorBottom, {10, 80, 110, 130}},
      {"right and bottom move", kAnchorRight | kAnchorBottom, {110, 80, 210, 130}},
      {"centred both ways", kAnchorCentreH | kAnchorCentreV, {60, 50, 160, 100}},
      {"right wins over centre", kAnchorRight | kAnchorCentreH, {110, 20, 210, 70}},
  };
  for (const AnchorCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(AnchorViewRect({10, 20, 110, 70}, c.flags, 400, 300, 500, 360), c.want);
  }
}

// Each step in trims 120 pixels per side horizontally and 120 x 1080 / 1920 = 67 vertically. After
// 7 steps 1920 - 7 x 240 = 240 pixels remain, and an 8th step would leave 0.
TEST(RenderGeometry, WheelZoomStepsAndLimits) {
  const VideoRect whole{0, 0, 1920, 1080};
  VideoRect src = whole;
  EXPECT_TRUE(WheelZoom(&src, 120, 1920, 1080));
  EXPECT_EQ(src, (VideoRect{120, 67, 1800, 1013}));  // 120 pixels a side
  EXPECT_TRUE(WheelZoom(&src, -120, 1920, 1080));
  EXPECT_EQ(src, whole);                            // one step out is the whole picture again
  EXPECT_FALSE(WheelZoom(&src, -120, 1920, 1080));  // not zoomed: nothing to undo

  int steps = 0;
  while (WheelZoom(&src, 120, 1920, 1080)) ++steps;
  EXPECT_EQ(steps, 7);  // the next step would leave no width
  EXPECT_EQ(src.Width(), 240);
  // Any delta of zero or below is one step out.
  EXPECT_TRUE(WheelZoom(&src, -1, 1920, 1080));
  EXPECT_EQ(src.Width(), 480);
  EXPECT_TRUE(WheelZoom(&src, 0, 1920, 1080));  // zero counts as out
  EXPECT_EQ(src.Width(), 720);
}

TEST(RenderGeometry, NavigatorAndZoomFrame) {
  const VideoRect dest{0, 0, 800, 450};
  // The box is the picture width / 8 wide but at least 96, its height follows the picture aspect,
  // and it sits 4 pixels in from dest's bottom right. For 1920x1080 that is 240 x 135 ending at
  // 796, 446.
  EXPECT_EQ(NavigatorRect(dest, 640, 360), (VideoRect{700, 392, 796, 446}));    // 96 wide
  EXPECT_EQ(NavigatorRect(dest, 1920, 1080), (VideoRect{556, 311, 796, 446}));  // width / 8
  EXPECT_EQ(NavigatorRect(dest, 767, 432).Width(), 96);
  EXPECT_EQ(NavigatorRect(dest, 768, 432).Width(), 96);  // 768 / 8 = 96 as well
  EXPECT_EQ(NavigatorRect(dest, 1280, 720).Width(), 160);

  const VideoRect nav = NavigatorRect(dest, 1920, 1080);
  EXPECT_EQ(ZoomFrameRect(nav, {0, 0, 1920, 1080}, 1920, 1080), nav);
  // The frame scales src by 240 / 1920 horizontally and 135 / 1080 vertically: 480 maps to 60,
  // 1440 to 180, 270 to 33 and 810 to 101.
  EXPECT_EQ(ZoomFrameRect(nav, {480, 270, 1440, 810}, 1920, 1080),
            (VideoRect{556 + 60, 311 + 33, 556 + 180, 311 + 101}));
}

TEST(RenderGeometry, DraggingInTheNavigatorCentresAndClamps) {
  const VideoRect nav{556, 311, 796, 446};  // 240 x 135 for 1920 x 1080
  VideoRect src{480, 270, 1440, 810};
  // Point 120, 67 in the navigator is picture point 960, 536, and the 960x540 source centred there
  // spans 480 to 1440 by 266 to 806. At the corners the source is clamped inside the picture.
  CentreOnNavigatorPoint(&src, nav, 556 + 120, 311 + 67, 1920, 1080);
  EXPECT_EQ(src, (VideoRect{480, 266, 1440, 806}));
  CentreOnNavigatorPoint(&src, nav, 556, 311, 1920, 1080);  // top-left corner
  EXPECT_EQ(src, (VideoRect{0, 0, 960, 540}));
  CentreOnNavigatorPoint(&src, nav, 795, 445, 1920, 1080);  // bottom-right corner
  EXPECT_EQ(src, (VideoRect{960, 540, 1920, 1080}));
}

// --- CVideoRenderBase with a window that has no display ---

class RenderBaseTest : public ::testing::Test {
 protected:
  RenderBaseTest()
      : window_(std::make_shared<FakeVideoWindow>(VideoRect{0, 0, 800, 450})), render_(window_) {
    // The planes are large enough for any picture up to 1920x1080, with every sample set to 100.
    for (auto* plane : {&y_, &u_, &v_}) plane->assign(1920 * 1080, 100);
  }
  // Uses tightly packed strides for a w x h picture.
  DecodedPicture Picture(int w, int h) {
    DecodedPicture p;
    p.valid = 1;
    p.y = y_.data();
    p.u = u_.data();
    p.v = v_.data();
    p.width = w;
    p.height = h;
    p.luma_stride = w;
    p.chroma_stride = (w + 1) / 2;
    return p;
  }
  std::vector<uint8_t> y_, u_, v_;
  std::shared_ptr<FakeVideoWindow> window_;
  FakeVideoRender render_;
};

// The navigator for 1920x1080 in this 800x450 view matches NavigatorRect's 240 x 135 box.
TEST_F(RenderBaseTest, FirstPictureOpensAndLaysOut) {
  EXPECT_EQ(window_->target, &render_);  // the window routes its events here
  EXPECT_EQ(render_.Show(Picture(1920, 1080), 2), 0);
  EXPECT_EQ(render_.opens, 1);
  EXPECT_EQ(window_->pictures_drawn, 1);
  VideoGeometry g = render_.Geometry();
  EXPECT_EQ(g.dest, (VideoRect{0, 0, 800, 450}));
  EXPECT_EQ(g.src, (VideoRect{0, 0, 1920, 1080}));
  EXPECT_EQ(g.navigator, (VideoRect{556, 311, 796, 446}));
  EXPECT_FALSE(g.zoomed);
  EXPECT_EQ(render_.drawn.size(), 1u);

  render_.Show(Picture(1920, 1080), 2);
  EXPECT_EQ(render_.opens, 1);  // same size: no new surfaces
  EXPECT_EQ(window_->invalidations, 0);

  render_.Show(Picture(1280, 720), 2);
  EXPECT_EQ(render_.opens, 2);  // a new size re-opens
  EXPECT_EQ(render_.Geometry().src, (VideoRect{0, 0, 1280, 720}));
  EXPECT_EQ(window_->invalidations, 1);
}

// Show returns -1 and draws nothing while the open fails; the next picture tries the open again.
TEST_F(RenderBaseTest, FailedOpenTriesAgainWithTheNextPicture) {
  render_.fail_open = true;
  EXPECT_EQ(render_.Show(Picture(640, 360), 2), -1);
  EXPECT_TRUE(render_.drawn.empty());
  render_.fail_open = false;
  EXPECT_EQ(render_.Show(Picture(640, 360), 2), 0);
  EXPECT_EQ(render_.drawn.size(), 1u);
}

TEST_F(RenderBaseTest, ViewRectangleAndDisplayModeChanges) {
  VideoRect view{0, 0, 400, 400};
  render_.SetView(&view, kAnchorStretch);
  render_.Show(Picture(640, 360), 2);
  EXPECT_EQ(render_.Geometry().dest, (VideoRect{0, 87, 400, 312}));
  render_.Show(Picture(640, 360), 0);  // the mode changed: relayout, no invalidation in mode 0
  EXPECT_EQ(render_.Geometry().dest, view);
  EXPECT_EQ(window_->invalidations, 0);
  render_.Show(Picture(640, 360), 1);
  EXPECT_EQ(render_.Geometry().dest, (VideoRect{0, 87, 400, 312}));  // too big: fitted
  EXPECT_EQ(window_->invalidations, 1);

  window_->Resize(1100, 650);  // anchors 0xF stretch the view with the window
  // From 800x450 the window grows by 300 x 200, so the 400x400 view becomes 700x600. There 640x360
  // fits 1:1 with left (700 - 640) / 2 = 30 and top (600 - 360) / 2 = 120.
  EXPECT_EQ(render_.ViewRect(), (VideoRect{0, 0, 700, 600}));
  render_.Show(Picture(640, 360), 1);
  EXPECT_EQ(render_.Geometry().dest, (VideoRect{30, 120, 670, 480}));  // fits now: 1:1, centred
  EXPECT_EQ(window_->invalidations, 2);
}

TEST_F(RenderBaseTest, WheelZoomNavigatorDragAndRelayoutEndingTheZoom) {
  render_.Show(Picture(1920, 1080), 2);
  EXPECT_TRUE(render_.OnMouseWheel(120));
  EXPECT_EQ(render_.redraws, 1);
  VideoGeometry g = render_.Geometry();
  EXPECT_TRUE(g.zoomed);
  EXPECT_EQ(g.src, (VideoRect{120, 67, 1800, 1013}));
  EXPECT_EQ(g.zoom_frame, ZoomFrameRect(g.navigator, g.src, 1920, 1080));

  // Outside the navigator a click only takes the focus and is passed on.
  EXPECT_FALSE(render_.OnLButtonDown(10, 10));
  EXPECT_TRUE(window_->focused);
  // Inside: dragging starts, the mouse is captured, the view follows.
  EXPECT_TRUE(render_.OnLButtonDown(556, 311));
  EXPECT_TRUE(window_->captured);
  // The click centres the 1680-wide zoomed source on picture point 0, 0, and clamping pins it to
  // the top left, so it stays 1680 x 946.
  EXPECT_EQ(render_.Geometry().src, (VideoRect{0, 0, 1680, 946}));
  EXPECT_TRUE(render_.OnMouseMove(795, 445));
  // The bottom-right corner clamps the source against the picture's bottom-right edge.
  EXPECT_EQ(render_.Geometry().src, (VideoRect{240, 134, 1920, 1080}));
  render_.OnLButtonUp();
  EXPECT_FALSE(window_->captured);
  EXPECT_TRUE(render_.OnMouseMove(700, 400));  // inside, not dragging: consumed, no move
  EXPECT_EQ(render_.Geometry().src, (VideoRect{240, 134, 1920, 1080}));

  // Moving the window (same size) relayouts at the next picture and ends the zoom.
  window_->origin_x += 30;
  render_.Show(Picture(1920, 1080), 2);
  EXPECT_FALSE(render_.Geometry().zoomed);
  EXPECT_FALSE(render_.OnLButtonDown(556, 311));  // not zoomed: no dragging
}

// With zoom disabled, the wheel event is not consumed and the picture stays unzoomed.
TEST_F(RenderBaseTest, ZoomDisabledIgnoresTheWheel) {
  render_.Show(Picture(1920, 1080), 2);
  render_.SetZoomEnabled(false);
  EXPECT_FALSE(render_.OnMouseWheel(120));
  EXPECT_FALSE(render_.Geometry().zoomed);
}

TEST_F(RenderBaseTest, DestroyStopsEvents) {
  // After OnDestroy the window no longer routes events to this renderer.
  render_.OnDestroy();
  EXPECT_EQ(window_->target, nullptr);
}

}  // namespace
