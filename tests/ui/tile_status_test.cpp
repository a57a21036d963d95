// Tile statuses: texts in both languages, colours, the reconnect countdown,
// render-sink events and the other decisions of the main window's tiles.
#include "ui/core/tile_status.h"

#include <gtest/gtest.h>

#include "media/av_types.h"
#include "ui/core/device_list_item.h"
#include "ui/core/idle_counter.h"
#include "ui/core/ptz_pad.h"
#include "ui/core/tile_buttons.h"

TEST(TileStatusText, EveryStatusWithItsTextAndColour) {
  struct Case {
    int status;
    const char* text;
    uint32_t color;
  } cases[] = {
      {0, "", kStatusGreen},
      {2, "", kStatusGreen},
      {3, "", kStatusGreen},
      {4, "Connecting ...", kStatusGreen},
      {5, "Waiting for the media stream ...", kStatusGreen},
      {6, "Fetching playlist ...", kStatusGreen},
      {12, "No video for 7 s", kStatusYellow},
      {13, "No data", kStatusYellow},
      {14, "No playback list!", kStatusYellow},
      {15, "No playlist.", kStatusYellow},
      {16, "Disconnected after being idle too long. Double-click to connect again.", kStatusYellow},
      {17, "ERROR !(-10017)", kStatusRed},
      {18, "Connetion failed", kStatusRed},
      {19, "Connection is breaked", kStatusRed},
      {20, "Device is offline", kStatusRed},
      {21, "Authentication failure !", kStatusRed},
      {22, "Device reaches the max connections!", kStatusRed},
      {23, "Session timeouted. Double click to connect again.", kStatusRed},
      {24, "Having problem when download from cloud(-10017)", kStatusRed},
      {25, "The camera sends no video.", kStatusRed},
      {26, "", kStatusRed},
  };
  for (const auto& c : cases) {
    // Code -10017 fills the texts of statuses 17 and 24, countdown 0 adds no suffix, and 7 is the
    // seconds that status 12 reports.
    EXPECT_EQ(StatusText(UiLanguage::English, c.status, -10017, 0, 7), c.text) << c.status;
    // By this table statuses up to 6 are green, 12 to 16 yellow and 17 upward red, status 26 too
    // despite its empty text.
    EXPECT_EQ(StatusColor(c.status), c.color) << c.status;
  }
}

TEST(TileStatusText, CountdownUsesTheTablesOwnFormat) {
  // A nonzero countdown appends each language's own retry phrase to the status text; a zero
  // countdown leaves the bare text.
  EXPECT_EQ(StatusText(UiLanguage::English, 5, 0, 3),
            "Waiting for the media stream ... -- Try 3 seconds later.");
  EXPECT_EQ(StatusText(UiLanguage::Chinese, 19, 0, 5), "设备已断开连接 -- 5 秒后重试");
  EXPECT_EQ(StatusText(UiLanguage::Chinese, 19, 0, 0), "设备已断开连接");
  // Error texts carry their code, not the countdown.
  EXPECT_EQ(StatusText(UiLanguage::English, 17, -7, 4), "ERROR !(-7)");
  // FormatCount fills a %d with the number; a format without %d comes back unchanged.
  EXPECT_EQ(FormatCount("%d 秒后重试", 12), "12 秒后重试");
  EXPECT_EQ(FormatCount("no number", 12), "no number");
}

TEST(TileSinkEvents, SessionErrorsToStatuses) {
  struct Case {
    int code;
    int flags;
    bool is_4g;
    int status;  // after the event
    bool close;
    bool countdown;
  } cases[] = {
      {-10014, 1, false, kTileMaxConnections, true, false},
      {-10008, 1, false, kTileOffline, true, false},
      {-10002, 1, false, kTileAuthFailed, true, false},
      {-10099, 1, false, kTileError, true, false},
      // Broken or timed-out sessions of a streaming non-4G camera say so at
      // once and reconnect after the countdown.
      {-10004, 1, false, kTileConnectionBroken, false, true},
      {-10011, 2, false, kTileSessionTimeout, false, true},
      // A 4G camera keeps its session and shows the status.
      {-10004, 1, true, kTileConnectionBroken, false, false},
      {-10011, 1, true, kTileSessionTimeout, false, false},
      // Without streams the session is closed.
      {-10004, 0, false, kTileConnectionBroken, true, false},
      {-10011, 0, true, kTileSessionTimeout, true, false},
  };
  // Each case starts from a tile showing pictures, and every event also asks to hide the
  // picture-in-picture window.
  for (const auto& c : cases) {
    TileState t;
    t.SetStatus(kTileFirstPicture);
    int asked = 0;
    // The callback counts its calls: only the broken (-10004) and timed-out (-10011) codes consult
    // it, and then flags 0 close the session while nonzero flags start a countdown only for a
    // camera that is not 4G.
    const TileEffects fx = t.OnSinkEvent(c.code, 0, true, [&] {
      ++asked;
      return SessionFacts{c.flags, c.is_4g};
    });
    EXPECT_EQ(t.status(), c.status) << c.code;
    EXPECT_EQ(fx.close_session, c.close) << c.code;
    EXPECT_EQ(fx.start_countdown, c.countdown) << c.code;
    EXPECT_TRUE(fx.hide_pip) << c.code;
    EXPECT_TRUE(t.dimmed()) << "the last picture is no longer live: " << c.code;
    EXPECT_EQ(asked, (c.code == -10004 || c.code == -10011) ? 1 : 0) << c.code;
    // A countdown, when started, begins at 5; otherwise it stays 0.
    EXPECT_EQ(t.countdown(), c.countdown ? 5 : 0);
  }
}

TEST(TileSinkEvents, PicturesAndCloudErrors) {
  TileState t;
  t.SetStatus(kTileWaitingStream);
  // Sink event 2 while waiting for the stream moves the tile to kTileFirstPicture, whose text is
  // empty; no facts callback is passed.
  TileEffects fx = t.OnSinkEvent(2, 0, false, nullptr);
  EXPECT_EQ(t.status(), kTileFirstPicture);
  EXPECT_TRUE(fx.erase);  // the previous status was below 12
  EXPECT_EQ(t.Text(UiLanguage::English), "");
  // A first frame from lens 1 asks to show the picture-in-picture window when the third argument
  // is false and not when it is true; the status stays at the first picture.
  fx = t.OnSinkEvent(AV_EVENT_FIRST_FRAME_LENS1, 0, false, nullptr);
  EXPECT_TRUE(fx.show_pip);
  EXPECT_EQ(t.status(), kTileFirstPicture);
  fx = t.OnSinkEvent(AV_EVENT_FIRST_FRAME_LENS1, 0, true, nullptr);
  EXPECT_FALSE(fx.show_pip);
  // For status 24 the second argument is the code shown in the text, here 403.
  t.OnSinkEvent(24, 403, false, nullptr);
  EXPECT_EQ(t.Text(UiLanguage::English), "Having problem when download from cloud(403)");
  // SetStatus returns effects as well; leaving status 24 asks for no erase.
  fx = t.SetStatus(kTileNone);
  EXPECT_FALSE(fx.erase);  // 24 is not below 12
}

TEST(TileCountdown, FiveTicksThenReopenTheStatusShownUntilThePicture) {
  TileState t;
  t.SetStatus(kTileFirstPicture);
  // A broken session on a streaming non-4G camera starts the countdown at 5; each tick lowers it
  // by one and the text shows what is left.
  t.OnSinkEvent(-10004, 0, false, [] { return SessionFacts{1, false}; });
  for (int left = 4; left >= 1; --left) {
    const TileEffects fx = t.OnCountdownTick();
    EXPECT_FALSE(fx.reopen);
    EXPECT_EQ(t.countdown(), left);
    EXPECT_EQ(t.Text(UiLanguage::English),
              "Connection is breaked -- Try " + std::to_string(left) + " seconds later.");
  }
  // The fifth tick reaches 0: it stops the countdown, asks to reopen and marks the tile as
  // retrying.
  const TileEffects fx = t.OnCountdownTick();
  EXPECT_TRUE(fx.reopen);
  EXPECT_TRUE(fx.stop_countdown);
  EXPECT_TRUE(t.retrying());
  // While the tile reopens by itself it says what it does, over the dimmed
  // last picture; the first picture ends all of that.
  EXPECT_TRUE(t.SetStatus(kTileConnecting).redraw);
  EXPECT_EQ(t.Text(UiLanguage::English), "Connecting ...");
  EXPECT_TRUE(t.dimmed());
  // Only a started watch turns live at the first picture; the playback tile further down, never
  // watched, stays without effect.
  t.StartWatch(0);
  t.SetStatus(kTileFirstPicture);
  EXPECT_FALSE(t.retrying());
  EXPECT_FALSE(t.dimmed());
  EXPECT_EQ(t.watch(), TileState::Watch::kLive);
  // Reset returns both the status and the watch to their starting values.
  t.Reset();
  EXPECT_EQ(t.status(), kTileNone);
  EXPECT_EQ(t.watch(), TileState::Watch::kOff);
}

// A live tile whose newest picture came at 1000 ms, looked at `age` later.
TEST(TileWatch, FrameAgeToTileState) {
  using W = TileState::Watch;
  // Ages under 3000 ms stay live; from 3000 the tile is stalled and dimmed with whole seconds
  // shown, so 9999 ms reads 9 s; at 10000 a live session gets a stream restart with a 5-second
  // countdown, a dead one a reopen without a countdown.
  struct Case {
    int64_t age;
    bool alive;
    W watch;
    bool dimmed;
    bool restart, reopen;
    const char* text;
  } cases[] = {
      {0, true, W::kLive, false, false, false, ""},
      {2999, true, W::kLive, false, false, false, ""},
      {3000, true, W::kStalled, true, false, false, "No video for 3 s"},
      {9999, true, W::kStalled, true, false, false, "No video for 9 s"},
      {10000, true, W::kRestarted, true, true, false, "No video for 10 s -- Try 5 seconds later."},
      {10000, false, W::kReopening, true, false, true, "No video for 10 s"},
      {60000, true, W::kRestarted, true, true, false, "No video for 60 s -- Try 5 seconds later."},
  };
  for (const Case& c : cases) {
    TileState t;
    t.StartWatch(0);
    t.SetStatus(kTileFirstPicture);
    // A tick at now = newest = 1000 makes the watch live first; the tick's fields are the current
    // time, the newest picture's time and whether the session is alive.
    t.OnWatchTick({1000, 1000, true});
    ASSERT_EQ(t.watch(), W::kLive);
    const TileEffects fx = t.OnWatchTick({1000 + c.age, 1000, c.alive});
    EXPECT_EQ(t.watch(), c.watch) << c.age;
    EXPECT_EQ(t.dimmed(), c.dimmed) << c.age;
    EXPECT_EQ(fx.restart_stream, c.restart) << c.age;
    EXPECT_EQ(fx.reopen, c.reopen) << c.age;
    EXPECT_EQ(t.Text(UiLanguage::English), c.text) << c.age;
  }
}

TEST(TileWatch, AfterARestartAPictureRecoversElseTheSessionIsReopened) {
  struct Case {
    const char* what;
    int64_t newest_after;  // a picture this long after the restart (-1: none)
    bool alive;
    bool reopen;
  } cases[] = {
      {"a picture within the grace", 2000, true, false},
      {"none within the grace", -1, true, true},
      {"the session died meanwhile", -1, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TileState t;
    t.StartWatch(0);
    t.SetStatus(kTileFirstPicture);
    // Newest picture at 100 and now 10100 give an age of 10000 ms, which triggers the restart.
    t.OnWatchTick({100, 100, true});
    ASSERT_TRUE(t.OnWatchTick({10100, 100, true}).restart_stream);
    const int64_t restart = 10100;
    // Without a new picture the newest time stays at 100, before the restart.
    const int64_t newest = c.newest_after >= 0 ? restart + c.newest_after : 100;
    TileEffects fx = t.OnWatchTick({restart + 1000, 100, c.alive});
    // A dead session is reopened by the first tick after the restart, without waiting for the
    // grace.
    if (c.alive) {
      EXPECT_FALSE(fx.reopen);
      // One second after the restart the countdown has gone from 5 to 4.
      EXPECT_EQ(t.countdown(), 4);
      // At the end of the grace a picture newer than the restart brings the tile back live and
      // undimmed; if the newest is still from before the restart, the session is reopened.
      fx = t.OnWatchTick({restart + kRestartGraceMs, newest, c.alive});
    }
    EXPECT_EQ(fx.reopen, c.reopen);
    EXPECT_EQ(t.dimmed(), c.reopen);
    EXPECT_EQ(t.watch(), c.reopen ? TileState::Watch::kReopening : TileState::Watch::kLive);
  }
}

TEST(TileWatch, WaitingGivesUpAfterTenSecondsAndNothingIsWatchedWithoutAStream) {
  TileState t;
  t.SetStatus(kTileWaitingStream);
  t.StartWatch(5000);
  // Waiting counts from StartWatch's 5000, not from a picture time; one millisecond short of
  // kWaitingGiveUpMs nothing happens and the status stays.
  EXPECT_FALSE(t.OnWatchTick({5000 + kWaitingGiveUpMs - 1, 0, true}).restart_stream);
  EXPECT_EQ(t.status(), kTileWaitingStream);
  const TileEffects fx = t.OnWatchTick({5000 + kWaitingGiveUpMs, 0, true});
  EXPECT_TRUE(fx.restart_stream);
  // Giving up switches to status 25 and appends the restart's 5-second countdown.
  EXPECT_EQ(t.Text(UiLanguage::English), "The camera sends no video. -- Try 5 seconds later.");
  EXPECT_TRUE(t.dimmed());

  // Playback, a paused one too, and closed tiles: no watch, whatever the age.
  TileState playback;
  playback.SetStatus(kTileFirstPicture);
  // This tile never had StartWatch, so even a picture 599 seconds old brings no restart, reopen or
  // redraw.
  const TileEffects none = playback.OnWatchTick({600000, 1000, true});
  EXPECT_FALSE(none.restart_stream || none.reopen || none.redraw);
  EXPECT_FALSE(playback.dimmed());
  // A stream stopped on purpose (idle close) stops the watch.
  TileState idle;
  idle.StartWatch(0);
  idle.StopWatch();
  // StopWatch after StartWatch likewise leaves ticks without effect.
  EXPECT_FALSE(idle.OnWatchTick({600000, 0, true}).restart_stream);
}

TEST(TileCountdown, AttachStopsIt) {
  TileState t;
  // The countdown starts here on a tile whose status was never set.
  t.OnSinkEvent(-10011, 0, false, [] { return SessionFacts{1, false}; });
  ASSERT_EQ(t.countdown(), 5);
  // OnAttach asks to stop the countdown and zeroes it.
  EXPECT_TRUE(t.OnAttach().stop_countdown);
  EXPECT_EQ(t.countdown(), 0);
}

TEST(PtzPad, DirectionFromTheCursor) {
  const SkinRect pad{100, 694, 188, 782};  // centre 144, 738
  struct Case {
    int x, y;
    PadDirection d;
    int cmd;
  } cases[] = {
      {110, 738, PadDirection::kLeft, 3}, {180, 740, PadDirection::kRight, 6},
      {144, 700, PadDirection::kUp, 1},   {146, 780, PadDirection::kDown, 2},
      {154, 728, PadDirection::kUp, 1},  // |dx| = |dy|: vertical wins
      {154, 748, PadDirection::kDown, 2}, {144, 738, PadDirection::kDown, 2},
      {99, 738, PadDirection::kNone, 0},  {188, 738, PadDirection::kNone, 0},
  };
  for (const auto& c : cases) {
    // The direction follows the larger of |dx| and |dy| from the centre, ties going vertical, so
    // the centre itself reads down; x 99 and x 188 fall outside the pad, its right edge exclusive.
    EXPECT_EQ(PadDirectionAt({c.x, c.y}, pad), c.d) << c.x << "," << c.y;
    // PtzCommandFor maps up, down, left and right to 1, 2, 3 and 6, and no direction to 0.
    EXPECT_EQ(PtzCommandFor(PadDirectionAt({c.x, c.y}, pad)), c.cmd);
  }
}

TEST(IdleCounter, FourGCamerasCloseAfter305Seconds) {
  IdleCounter c;
  int ticks = 0;
  while (!c.OnTimer(300)) ++ticks;
  // The loop counts the ticks that return false; with the closing tick added, the steps must total
  // 305 seconds for the limit of 300, and the counter is back at 0 afterwards.
  EXPECT_EQ((ticks + 1) * IdleCounter::kStepSec, 305);
  EXPECT_EQ(c.seconds(), 0);
  c.OnTimer(300);
  // User input after a tick resets the counter to 0.
  c.OnUserInput();
  EXPECT_EQ(c.seconds(), 0);
  // The sim, lpsim and drsim kinds are idle-closable; wifi and a null kind are not.
  EXPECT_TRUE(IsIdleClosable("sim"));
  EXPECT_TRUE(IsIdleClosable("lpsim"));
  EXPECT_TRUE(IsIdleClosable("drsim"));
  EXPECT_FALSE(IsIdleClosable("wifi"));
  EXPECT_FALSE(IsIdleClosable(nullptr));
}

TEST(DeviceListItem, VersionLineAndColours) {
  EXPECT_EQ(devlist::VersionLine("1020304"), "Ver 1.2.3.4");
  EXPECT_EQ(devlist::VersionLine("0x0A0B0C0D"), "Ver 10.11.12.13");
  EXPECT_EQ(devlist::VersionLine("zz"), "Ver 0.0.0.0");
  EXPECT_EQ(devlist::VersionLine(""), "Ver 0.0.0.0");
  EXPECT_EQ(devlist::VersionLine("3.2.1"), "Ver 0.0.0.3");
  EXPECT_EQ(devlist::VersionLine("123456789abc"), "Ver 86.120.154.188");  // low 32 bits
  // As tested, a true first flag gives the alive colour, and with it false the second flag picks
  // online or offline.
  EXPECT_EQ(devlist::TextColor(true, true), devlist::kTextAlive);
  EXPECT_EQ(devlist::TextColor(false, true), devlist::kTextOnline);
  EXPECT_EQ(devlist::TextColor(false, false), devlist::kTextOffline);
  const auto g = devlist::LayoutItem({0, 0, 264, devlist::kItemHeight});
  // The thumbnail keeps 16:9 and ends left of where the text starts.
  EXPECT_EQ(g.thumbnail.Width() * 9, g.thumbnail.Height() * 16);
  EXPECT_LT(g.thumbnail.right, g.text.x);
  EXPECT_EQ(devlist::NoItemTop(400), 192);
}

namespace {
bool Has(const std::vector<viewer::ButtonChange>& v, int id, viewer::ButtonChange::Op op, bool on) {
  // Only the first change with a matching id and op counts; no match gives false.
  for (const auto& c : v)
    if (c.id == id && c.op == op) return c.on == on;
  return false;
}
}  // namespace

TEST(TileButtons, EmptyTileDisablesAndHides) {
  using namespace viewer;
  TileButtonInputs in;
  in.has_selected_tile = true;
  // A selected tile without a device disables the six tile buttons and hides the
  // picture-in-picture, exchange and eyes buttons; with no tile selected nothing changes at all.
  const auto v = DecideTileButtons(in);
  for (int id : {kBtnAudio, kBtnSnapshot, kBtnRecord, kBtnTalk, kBtnCloseVideo, kBtnPad})
    EXPECT_TRUE(Has(v, id, ButtonChange::kEnable, false)) << id;
  for (int id : {kBtnPip, kBtnExchange, kBtnEyes})
    EXPECT_TRUE(Has(v, id, ButtonChange::kShow, false));
  in.has_selected_tile = false;
  EXPECT_TRUE(DecideTileButtons(in).empty());
}

TEST(TileButtons, LiveDualLensWithPipRecordingAndMuted) {
  using namespace viewer;
  TileButtonInputs in;
  in.has_selected_tile = in.has_device = true;
  in.lens_count = 2;
  in.pan_tilt = true;
  in.stream_flags = STREAM_LIVE | STREAM_SOUND | STREAM_PIP | STREAM_RECORDING;
  const auto v = DecideTileButtons(in);
  // A live stream with pan_tilt enables the pad; two lenses with STREAM_PIP show and check the
  // picture-in-picture button, enable exchange and hide the eyes, and STREAM_RECORDING checks
  // record.
  EXPECT_TRUE(Has(v, kBtnPad, ButtonChange::kEnable, true));
  EXPECT_TRUE(Has(v, kBtnPip, ButtonChange::kShow, true));
  EXPECT_TRUE(Has(v, kBtnPip, ButtonChange::kCheck, true));
  EXPECT_TRUE(Has(v, kBtnExchange, ButtonChange::kEnable, true));
  EXPECT_TRUE(Has(v, kBtnEyes, ButtonChange::kShow, false));
  EXPECT_TRUE(Has(v, kBtnAudio, ButtonChange::kCheck, true));  // no audible sound
  EXPECT_TRUE(Has(v, kBtnRecord, ButtonChange::kCheck, true));
  in.lens_count = 1;
  in.zoom_stages = 2;
  in.stream_flags = STREAM_LIVE | STREAM_SOUND | STREAM_AUDIBLE;
  // One lens with zoom stages hides the picture-in-picture button and shows the eyes, and
  // STREAM_AUDIBLE leaves audio unchecked.
  const auto w = DecideTileButtons(in);
  EXPECT_TRUE(Has(w, kBtnPip, ButtonChange::kShow, false));
  EXPECT_TRUE(Has(w, kBtnEyes, ButtonChange::kShow, true));
  EXPECT_TRUE(Has(w, kBtnAudio, ButtonChange::kCheck, false));
}

TEST(TileButtons, ThePadOnlyForACameraThatMoves) {
  using namespace viewer;
  struct Case {
    bool pan_tilt;
    int flags;
    bool enabled;
  } cases[] = {{true, STREAM_LIVE, true}, {false, STREAM_LIVE, false}, {true, 0, false}};
  // The pad is enabled only when pan_tilt and the STREAM_LIVE flag are both present.
  for (const Case& c : cases) {
    TileButtonInputs in;
    in.has_selected_tile = in.has_device = true;
    in.pan_tilt = c.pan_tilt;
    in.stream_flags = c.flags;
    EXPECT_TRUE(Has(DecideTileButtons(in), kBtnPad, ButtonChange::kEnable, c.enabled))
        << c.pan_tilt << " " << c.flags;
  }
}

TEST(TileButtons, EveryButtonSaysWhatItIsAndItsKey) {
  using namespace viewer;
  struct Case {
    int id;
    const char* english;
    const char* chinese;
  } cases[] = {
      {kBtnSnapshot, "Snapshot (S)", "抓图 (S)"},
      {kBtnRecord, "Record (R)", "录像 (R)"},
      {kBtnAudio, "Audio (M)", "声音 (M)"},
      {kBtnTalk, "Talkback (hold T)", "对讲 (按住 T)"},
      {kBtnPad, "Pan and tilt (arrow keys)", "云台 (方向键)"},
      {kBtnSplit, "Layout: 1, 4 or 9 tiles (L)", "分屏：1、4 或 9 个窗格 (L)"},
      {kBtnSignOut, "Sign out", "退出登录"},
  };
  // Each tip names the button and, where there is one, its key in parentheses, in both languages.
  for (const Case& c : cases) {
    EXPECT_EQ(ButtonTip(UiLanguage::English, c.id), c.english);
    EXPECT_EQ(ButtonTip(UiLanguage::Chinese, c.id), c.chinese);
  }
  // Every button a user can press has a tooltip (1100 only holds pictures).
  for (int id = kBtnConfigDir; id <= kBtnSettings; ++id)
    EXPECT_FALSE(ButtonTip(UiLanguage::English, id).empty()) << id;
  for (int id = kBtnPad; id <= kBtnEyes; ++id)
    if (id != 1102) EXPECT_FALSE(ButtonTip(UiLanguage::English, id).empty()) << id;
}

TEST(TileButtons, SdSpeedsOnlyWithThePlaybackRateInstruction) {
  using namespace viewer;
  TileButtonInputs in;
  in.has_selected_tile = in.has_device = true;
  in.mode = kModeSd;
  in.sd_rate = 1;
  auto v = DecideTileButtons(in);
  EXPECT_TRUE(Has(v, kBtnSpeed1, ButtonChange::kShow, false));
  // In SD mode the speed buttons stay hidden until bit 0x2 of ext_instructions is set; then the
  // button for sd_rate 1 is checked and speed 0 is not.
  in.ext_instructions = 0x2;
  v = DecideTileButtons(in);
  EXPECT_TRUE(Has(v, kBtnSpeed1, ButtonChange::kCheck, true));
  EXPECT_TRUE(Has(v, kBtnSpeed0, ButtonChange::kCheck, false));
}

TEST(TileButtons, EyeSwitch) {
  using namespace viewer;
  // DecideLensButton gives no change for 2, 2; for 1, 2 it checks the eyes button as its boolean
  // says.
  EXPECT_TRUE(DecideLensButton(2, 2, true, 1.0f).empty());
  EXPECT_TRUE(Has(DecideLensButton(1, 2, true, 1.0f), kBtnEyes, ButtonChange::kCheck, true));
  EXPECT_TRUE(Has(DecideLensButton(1, 2, false, 1.0f), kBtnEyes, ButtonChange::kCheck, false));
  float z[3];
  // NextEyeZoom fills three floats: from 1.0 the third is 0, from 0.5 the first is -1 and the
  // third 1.
  NextEyeZoom(1.0f, z);
  EXPECT_EQ(z[2], 0.0f);
  NextEyeZoom(0.5f, z);
  EXPECT_EQ(z[0], -1.0f);
  EXPECT_EQ(z[2], 1.0f);
  EXPECT_EQ(ButtonTipId(kBtnRefresh), 127);
}
