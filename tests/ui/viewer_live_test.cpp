// The viewer's main window on the offscreen platform against the simulated
// cloud of `zorvix --demo`, run in the test process: real sessions, real
// tiles and their timers. The cameras' fault switches (sim/README.md)
// stall or drop streams while a tile shows them; the tests follow what the
// tile says and does about it, and the things only a live picture shows
// (the lens exchange, the zoom navigator, the keys, the pan-tilt pad).
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTimer>
#include <QWheelEvent>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "account/quarn_server.h"
#include "app/config.h"
#include "app/startup.h"
#include "base/clock.h"
#include "base/log.h"
#include "device/ppcs_init.h"
#include "device/stream_flags.h"
#include "platform/qt/qt_video.h"
#include "res/strings.h"
#include "sim/camera/sim_camera.h"
#include "tests/support/signed_in_demo.h"
#include "ui/core/button_words.h"
#include "ui/core/device_list.h"
#include "ui/core/tile_buttons.h"
#include "ui/core/tile_memory.h"
#include "ui/core/tile_meter.h"
#include "ui/core/tile_status.h"
#include "ui/device_list_view.h"
#include "ui/tile_note.h"
#include "ui/video_list_pane.h"
#include "ui/video_wnd.h"
#include "ui/zorvix_dlg.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr int kLens0Channel = 2;  // a camera's live video of lens 0

// Shared by every test: the signed-in demo world, plus the scratch directory that holds the
// configuration, the log and each test's own subdirectory.
struct World : SignedInDemo {
  std::string dir;
};
// Made by WorldEnvironment::SetUp before the first test and deleted after the last, so all tests
// share one running demo cloud and its cameras.
World* g_world = nullptr;
QWidget* g_window = nullptr;  // the main window of the running test

// Starts the demo world once for the whole run; configuration, logging and video output are set up
// before Start, so the world already uses them.
class WorldEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    g_world = new World;
    // mkdtemp replaces the six X's in place, so after the call the array holds the path of a fresh
    // directory that only this run uses.
    char pattern[] = "/tmp/zorvix-live-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    g_world->dir = pattern;
    // Both are set with overwrite before anything is started, so the world and every window made
    // later read these values.
    setenv("ZORVIX_SOUND", "null", 1);
    setenv("ZORVIX_KEYRING", "off", 1);
    InitConfigDir("Zorvix", g_world->dir);
    LogInit(LOG_TO_FILE, (g_world->dir + "/zorvix.log").c_str(), 0);
    InstallQtVideo();
    // Start reports failure as a message; an empty string means the world is up.
    const std::string error = g_world->Start();
    ASSERT_EQ(error, "");
  }
  void TearDown() override {
    // The world is stopped first, while the log file is still open.
    g_world->Stop();
    LogInit(0, nullptr, 0);
    std::error_code ec;
    // When any test has failed, the directory is kept and its path printed, with the log and each
    // test's configuration. Otherwise it is removed, and the error code keeps a failed removal
    // from throwing.
    if (::testing::UnitTest::GetInstance()->Failed())
      printf("kept %s\n", g_world->dir.c_str());
    else
      fs::remove_all(g_world->dir, ec);
    delete g_world;
    g_world = nullptr;
  }
};
// Registering at static initialization puts the environment in place before the tests run. Google
// Test takes ownership of it; the pointer exists only so the call has a place to happen.
const auto* const kRegistered = ::testing::AddGlobalTestEnvironment(new WorldEnvironment);

// Runs the event loop until `done` or `limit`; the result of `done`.
bool Within(std::chrono::milliseconds limit, const std::function<bool()>& done) {
  // Each pass runs pending events for at most 20 ms, asks `done`, then sleeps 10 ms, so a 3 s
  // limit gives roughly a hundred checks. A final check after the deadline still counts a
  // condition met on the last pass.
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    QApplication::processEvents(QEventLoop::AllEvents, 20);
    if (done()) return true;
    std::this_thread::sleep_for(10ms);
  }
  return done();
}

// Which lens a window shows: the simulated cameras tint lens 0 blue-green
// and lens 1 amber. -1 when the window shows no picture.
int LensShown(QWidget* w) {
  // Samples the middle half of the grabbed picture every 4 pixels both ways; for a 640 x 360
  // window that is 80 columns by 45 rows, n = 3600.
  const QImage img = w->grab().toImage();
  long red = 0, blue = 0, n = 0;
  for (int y = img.height() / 4; y < img.height() * 3 / 4; y += 4)
    for (int x = img.width() / 4; x < img.width() * 3 / 4; x += 4) {
      const QColor c = img.pixelColor(x, y);
      red += c.red();
      blue += c.blue();
      ++n;
    }
  // Below an average difference of 4 levels per sample (14400 in total for n = 3600), the picture
  // counts as neither tint; a window too small to sample also gives -1.
  if (n == 0 || std::abs(red - blue) < n * 4) return -1;
  return blue > red ? 0 : 1;
}

// Each test gets a fresh main window with its own configuration and data directories, while the
// demo world and its cameras carry over between tests.
class ViewerLive : public ::testing::Test {
 protected:
  void SetUp() override {
    // The directory is named after the running test, so one test's settings, snapshots and
    // recordings never meet another's and stay apart when the directory is kept.
    const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    dir_ = g_world->dir + "/" + name;
    fs::create_directories(dir_ + "/data");
    InitConfigDir("Zorvix", dir_);
    SetDataDirOverride(dir_ + "/data");
    // Clears the application state left by an earlier test; only the demo user's name is set
    // again.
    App() = AppState{};
    App().user_name = g_world->demo.user();
    // Runs after the configuration directory is set and before the window exists, so settings
    // written there are what the new window reads at start.
    BeforeWindow();
    dlg_ = std::make_unique<CZorvixDlg>(g_world->account.get(), nullptr);
    // Message boxes are collected into boxes_ instead of shown, so tests can check their text and
    // that none appeared.
    dlg_->message_box = [this](bool, const QString&, const QString& text) {
      boxes_.push_back(text.toStdString());
    };
    dlg_->resize(1280, 800);
    dlg_->show();
    // Key falls back to this window when no widget has the focus.
    g_window = dlg_.get();
    // Tests look cameras up by name in this list, so setup waits for it to fill.
    ASSERT_TRUE(Within(5s, [&] { return dlg_->devices().size() > 0; }));
  }
  void TearDown() override {
    // Faults are cleared on every camera the tests use, since the cameras outlive the test and a
    // failed check can leave a fault set.
    for (const char* camera : {"Front Door", "Garden", "Driveway", "Car", "Living Room"})
      if (SimCamera* c = g_world->demo.Camera(camera)) c->SetFaults({});
    // Cleared before the window is destroyed, so Key never reaches a deleted widget.
    g_window = nullptr;
    dlg_.reset();
    SetDataDirOverride("");
  }
  // Before the window is made (a test may prepare the configuration).
  virtual void BeforeWindow() {}

  // A linear search by name. A missing camera adds a failure but lets the test go on, with -1 as
  // the index.
  int Index(const std::string& name) const {
    for (int i = 0; i < dlg_->devices().size(); ++i)
      if (dlg_->devices().record(i).name == name) return i;
    ADD_FAILURE() << "no camera " << name;
    return -1;
  }
  CVideoWnd* Tile(int slot) const { return dlg_->pane()->Tile(slot); }
  // A picture arrived since the tile's stream started.
  static bool Live(CVideoWnd* t) {
    // All three must hold: the meter has a picture time on channel 0, the status is the
    // first-picture one, and the tile is not dimmed.
    return t->Meter()->NewestMs(0) > 0 && t->state().status() == kTileFirstPicture &&
           !t->state().dimmed();
  }
  // Uses EXPECT rather than ASSERT, which cannot be used in a function that returns a value. The
  // tile is returned even when no picture came, so later checks still run.
  CVideoWnd* OpenLive(const std::string& name, int slot) {
    dlg_->OpenDevice(Index(name), slot);
    CVideoWnd* t = Tile(slot);
    EXPECT_TRUE(Within(8s, [&] { return Live(t); })) << name << " shows no picture";
    return t;
  }

  std::string dir_;
  std::unique_ptr<CZorvixDlg> dlg_;
  std::vector<std::string> boxes_;
};

// How a tile's state went: the distinct steps, in order.
struct Step {
  int status;
  bool dimmed;
  bool operator==(const Step&) const = default;
};

// Follows tile `t` until `done`, noting each change of (status, dimmed).
std::vector<Step> Follow(CVideoWnd* t, std::chrono::milliseconds limit,
                         const std::function<bool()>& done) {
  // Only changes are recorded: polls reading (first picture, not dimmed), the same again, then (no
  // video, dimmed) give two steps. The state is read after each round of events. The steps are
  // returned whether or not `done` came true, so callers check the final state themselves.
  std::vector<Step> steps;
  Within(limit, [&] {
    const Step now{t->state().status(), t->state().dimmed()};
    if (steps.empty() || !(steps.back() == now)) steps.push_back(now);
    return done();
  });
  return steps;
}

bool Contains(const std::vector<Step>& steps, const Step& s) {
  return std::find(steps.begin(), steps.end(), s) != steps.end();
}

// Three cameras and three faults; each case opens its camera in slot 0 and closes it at the end.
// With stall_per_stream, a stream restart ends the stall, so the case expects a restart and no
// reopen. Without it, the stall survives the restart and the session is reopened. A dropped
// session goes straight to a reopen.
TEST_F(ViewerLive, StalledAndDroppedStreamsSaySoAndComeBackByThemselves) {
  struct Case {
    const char* what;
    const char* camera;
    SimCameraFaults faults;
    Step first;     // what the tile says once the pictures stop
    bool restarts;  // the stream is restarted on its session first
    bool reopens;   // the session is closed and opened again
  };
  SimCameraFaults stall_cured;
  stall_cured.stall_channel = kLens0Channel;
  // At the demo's 15 frames a second, 30 frames is about two seconds, enough for OpenLive to see a
  // picture before the stall.
  stall_cured.stall_after_frames = 30;
  stall_cured.stall_per_stream = true;
  SimCameraFaults stall;
  stall.stall_channel = kLens0Channel;
  stall.stall_after_frames = 30;
  SimCameraFaults drop;
  // The session drops after 100 frames, so the first pictures still arrive and the tile is live
  // before the fault shows.
  drop.drop_session_after_frames = 100;
  const Case cases[] = {
      {"a stall that a restart cures",
       "Front Door",
       stall_cured,
       {kTileNoVideoFor, true},
       true,
       false},
      {"a stall that outlives the session", "Garden", stall, {kTileNoVideoFor, true}, true, true},
      {"a dropped session", "Living Room", drop, {kTileConnectionBroken, true}, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CVideoWnd* t = OpenLive(c.camera, 0);
    // The newest picture time at opening. The comeback must show a picture more than 3000 ms after
    // it, so pictures from before the fault never count as recovery.
    const int64_t opened = t->Meter()->NewestMs(0);
    // The spies exist before the faults are set, so every restart or reopen the fault causes is
    // counted.
    QSignalSpy restarts(t, &CVideoWnd::restartRequested);
    QSignalSpy reopens(t, &CVideoWnd::reopenRequested);
    g_world->demo.Camera(c.camera)->SetFaults(c.faults);

    // The pictures stop: the tile dims and says why, and so does its row.
    std::vector<Step> steps = Follow(t, 12s, [&] { return t->state().dimmed(); });
    ASSERT_TRUE(t->state().dimmed());
    EXPECT_EQ(steps.back(), c.first);
    if (c.first.status == kTileConnectionBroken) {
      // At once: the whole countdown is still ahead.
      EXPECT_GE(t->state().countdown(), kReconnectCountdownSec - 1);
    }
    // The camera's row in the list must carry the same words as the tile.
    const CDeviceListView::Row row = dlg_->device_list_view()->RowFor(Index(c.camera));
    EXPECT_EQ(row.note.text, t->StatusString());

    // Then it comes back by itself, the way the case says.
    steps = Follow(t, 30s, [&] { return Live(t) && t->Meter()->NewestMs(0) > opened + 3000; });
    ASSERT_TRUE(Live(t)) << "no picture again; last status " << t->state().status();
    // Compared both ways: a restart in a case that expects none fails just as a missing one does.
    EXPECT_EQ(restarts.count() > 0, c.restarts);
    EXPECT_EQ(reopens.count() > 0, c.reopens);
    if (c.restarts) {
      EXPECT_TRUE(Contains(steps, {kTileNoVideoFor, true}));
    }
    EXPECT_EQ(t->state().watch(), TileState::Watch::kLive);
    if (c.reopens) {
      EXPECT_TRUE(Contains(steps, {kTileWaitingStream, true}));
    }
    EXPECT_TRUE(dlg_->device_list_view()->RowFor(Index(c.camera)).note.text.isEmpty());
    // The message is built only when the check fails, so front() is read only on a non-empty list.
    EXPECT_TRUE(boxes_.empty()) << boxes_.front();

    // The fault is cleared and the tile closed, so the next case starts with this camera unfaulted
    // and slot 0 empty.
    g_world->demo.Camera(c.camera)->SetFaults({});
    dlg_->actions().CloseSelected();
  }
}

TEST_F(ViewerLive, AStreamWithoutPicturesGivesUpWaitingAndTriesAgain) {
  // With stall_after_frames at 0, the stream never delivers a picture, so the tile waits from the
  // start instead of losing a picture it had.
  SimCameraFaults never;
  never.stall_channel = kLens0Channel;
  never.stall_after_frames = 0;
  g_world->demo.Camera("Car")->SetFaults(never);
  dlg_->OpenDevice(Index("Car"), 0);
  CVideoWnd* t = Tile(0);
  // Read right after opening, before any event runs.
  EXPECT_EQ(t->state().status(), kTileWaitingStream);
  QSignalSpy restarts(t, &CVideoWnd::restartRequested);
  // Allows up to 14 s for the tile to give up waiting; the first step recorded must still be the
  // undimmed wait.
  const std::vector<Step> steps =
      Follow(t, 14s, [&] { return t->state().status() == kTileNoVideoFromCamera; });
  ASSERT_EQ(t->state().status(), kTileNoVideoFromCamera);
  EXPECT_EQ(steps.front(), (Step{kTileWaitingStream, false}));
  EXPECT_TRUE(t->state().dimmed());
  EXPECT_NE(t->StatusString().indexOf("The camera sends no video."), -1);
  // The retry is asked for within 2 s of giving up.
  ASSERT_TRUE(Within(2s, [&] { return restarts.count() > 0; }));
  // The camera is well again: the retry brings the picture.
  g_world->demo.Camera("Car")->SetFaults({});
  EXPECT_TRUE(Within(15s, [&] { return Live(t); }));
}

TEST_F(ViewerLive, APausedPlaybackIsNotStalled) {
  // Cloud mode plays a recording, so the tile shows playback instead of a live stream.
  dlg_->SetMode(viewer::kModeCloud);
  dlg_->OpenDevice(Index("Front Door"), 0);
  CVideoWnd* t = Tile(0);
  ASSERT_TRUE(Within(10s, [&] { return t->HasPicture(); }));
  EXPECT_GT(t->Meter()->NewestMs(0), 0) << "the tile measures what plays too";
  // TogglePause reports whether it paused. Follow then watches for the full 5 s, since its
  // condition is never true.
  ASSERT_TRUE(dlg_->actions().TogglePause());
  const auto steps = Follow(t, 5s, [] { return false; });
  // A paused tile stops watching, so no step in those 5 s may dim, and the status never turns to
  // no-video.
  EXPECT_EQ(t->state().watch(), TileState::Watch::kOff);
  for (const Step& s : steps) EXPECT_FALSE(s.dimmed) << s.status;
  EXPECT_NE(t->state().status(), kTileNoVideoFor);
}

TEST_F(ViewerLive, ExchangeSwapsWhichLensEachWindowShows) {
  CVideoWnd* t = OpenLive("Living Room", 0);
  // The picture-in-picture window opens inside the tile; the exchange cannot be judged until both
  // windows show a lens tint.
  dlg_->OnCommand(viewer::kBtnPip);
  ASSERT_TRUE(Within(8s, [&] { return t->pip()->isVisible() && t->pip()->HasPicture(); }));
  ASSERT_TRUE(Within(3s, [&] { return LensShown(t) == 0 && LensShown(t->pip()) == 1; }))
      << LensShown(t) << " " << LensShown(t->pip());
  // Each exchange swaps the lenses, so two in a row give back the starting order.
  dlg_->OnCommand(viewer::kBtnExchange);
  EXPECT_TRUE(Within(5s, [&] { return LensShown(t) == 1 && LensShown(t->pip()) == 0; }))
      << "after the exchange: " << LensShown(t) << " " << LensShown(t->pip());
  dlg_->OnCommand(viewer::kBtnExchange);
  EXPECT_TRUE(Within(5s, [&] { return LensShown(t) == 0 && LensShown(t->pip()) == 1; }))
      << "back: " << LensShown(t) << " " << LensShown(t->pip());
}

TEST_F(ViewerLive, DraggingTheNavigatorPansAndNeverDragsTheTile) {
  // The split has room for the two tiles opened here, so the drag has a second tile to land on.
  dlg_->SetSplit(2);
  CVideoWnd* t = OpenLive("Front Door", 0);
  OpenLive("Garden", 1);
  ASSERT_TRUE(Within(3s, [&] { return t->HasPicture(); }));
  // Zoom in with the wheel: the navigator appears in the corner.
  const QPointF centre(t->width() / 2.0, t->height() / 2.0);
  // Four wheel notches of 120 each, at the centre, zoom in far enough for the navigator to show.
  for (int i = 0; i < 4; ++i) {
    QWheelEvent wheel(centre, t->mapToGlobal(centre), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(t, &wheel);
  }
  ASSERT_TRUE(Within(3s, [&] { return t->PictureGeometry().zoomed; }));
  const VideoRect nav = t->PictureGeometry().navigator;
  ASSERT_FALSE(nav.Empty());
  const VideoRect src_before = t->PictureGeometry().src;
  // Five pixels off the navigator's centre, so the press itself moves the view and src must differ
  // afterwards.
  const QPoint in_nav((nav.left + nav.right) / 2 + 5, (nav.top + nav.bottom) / 2 + 5);
  auto mouse = [&](QEvent::Type type, QPoint p, Qt::MouseButtons buttons) {
    QMouseEvent e(type, p, t->mapToGlobal(p), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(t, &e);
  };
  // The press starts in the navigator. The moves go 10, 70, ... 550 pixels to the right, far past
  // the navigator and the tile, and the release lands at 600.
  mouse(QEvent::MouseButtonPress, in_nav, Qt::LeftButton);
  // Out of the navigator and far out of the tile, onto the next tile.
  for (int dx = 10; dx <= 600; dx += 60)
    mouse(QEvent::MouseMove, in_nav + QPoint(dx, 0), Qt::LeftButton);
  // A navigator drag must not turn into the pane's tile drag, which would move tiles between
  // slots.
  EXPECT_FALSE(dlg_->pane()->drag_active()) << "the navigator drag started a tile drag";
  mouse(QEvent::MouseButtonRelease, in_nav + QPoint(600, 0), Qt::NoButton);
  EXPECT_EQ(dlg_->pane()->Tile(0), t) << "the tiles changed places";
  EXPECT_TRUE(Within(2s, [&] { return t->PictureGeometry().zoomed; })) << "the zoom was lost";
  EXPECT_FALSE(t->PictureGeometry().src == src_before) << "the press in the navigator did not pan";
}

TEST_F(ViewerLive, SnapshotsAndRecordingsSayWhatTheyDidOnTheTile) {
  dlg_->SetSplit(2);
  // Two tiles are opened so the test can show that recording one does not stop the other.
  CVideoWnd* garden = OpenLive("Garden", 1);
  CVideoWnd* t = OpenLive("Front Door", 0);
  dlg_->pane()->SelectTile(0);

  // A snapshot: a note names the file once it is there, with its folder.
  dlg_->OnCommand(viewer::kBtnSnapshot);
  ASSERT_TRUE(Within(4s, [&] { return t->note()->isVisible(); }));
  EXPECT_TRUE(t->note()->text().startsWith("Snapshot saved: ZVX0000000001001-"))
      << t->note()->text().toStdString();
  // "Snapshot saved: " is 16 characters, so mid(16) leaves the file name to join to the note's
  // folder.
  const QString jpg = t->note()->folder() + "/" + t->note()->text().mid(16);
  EXPECT_TRUE(fs::exists(jpg.toStdString())) << jpg.toStdString();
  // Snapshots land in the per-test data directory set in SetUp.
  EXPECT_EQ(t->note()->folder().toStdString(), DataDir());

  // Recording both tiles: each wears its badge; the stop names the file.
  dlg_->OnCommand(viewer::kBtnRecord);
  EXPECT_TRUE(t->note()->text().startsWith("Recording to ZVX0000000001001-"));
  dlg_->pane()->SelectTile(1);
  dlg_->OnCommand(viewer::kBtnRecord);
  // Front Door started first and has recorded about a second; Garden started later, so only its
  // leading digits are fixed.
  ASSERT_TRUE(Within(3s, [&] {
    return t->RecordingBadge() == "REC 00:01" && garden->RecordingBadge().startsWith("REC 00:0");
  })) << t->RecordingBadge().toStdString();
  dlg_->pane()->SelectTile(0);
  dlg_->OnCommand(viewer::kBtnRecord);
  EXPECT_TRUE(t->note()->text().startsWith("Recording saved: ZVX0000000001001-"));
  // "Recording saved: " is 17 characters, one more than the snapshot prefix.
  const QString mp4 = t->note()->folder() + "/" + t->note()->text().mid(17);
  EXPECT_TRUE(fs::exists(mp4.toStdString())) << mp4.toStdString();
  EXPECT_TRUE(Within(1s, [&] { return t->RecordingBadge().isEmpty(); }));
  EXPECT_FALSE(garden->RecordingBadge().isEmpty()) << "the other tile still records";

  // Talkback without a microphone (no sound server here) says so.
  dlg_->OnCommand(viewer::kBtnTalk);
  EXPECT_EQ(t->note()->text().toStdString(), LoadText(IDS_NO_MICROPHONE));

  // The note's folder link without a file manager: a box gives the path.
  const std::string path = getenv("PATH") ? getenv("PATH") : "";
  setenv("PATH", (dir_ + "/no-programs").c_str(), 1);
  t->ShowNote("x", QString::fromStdString(DataDir()));
  emit t->note()->openFolderRequested(t->note()->folder());
  const bool said = Within(6s, [&] { return !boxes_.empty(); });
  // Restored before the assertion, so a failure here cannot leave the rest of the run without its
  // PATH.
  setenv("PATH", path.c_str(), 1);
  ASSERT_TRUE(said);
  EXPECT_NE(boxes_.back().find(DataDir()), std::string::npos) << boxes_.back();
  boxes_.clear();
}

// Keys go where a user's keys go: to the widget with the focus.
void Key(int key, bool press = true) {
  QWidget* to = QApplication::focusWidget();
  // The offscreen platform activates no window by itself after a full
  // screen; the window manager would: the key then goes to the window's
  // focus widget.
  if (!to && g_window) to = g_window->focusWidget() ? g_window->focusWidget() : g_window;
  ASSERT_NE(to, nullptr);
  // The event is sent straight to the widget and followed by a round of events, so work the key
  // posts gets a chance to run before Key returns.
  QKeyEvent e(press ? QEvent::KeyPress : QEvent::KeyRelease, key, Qt::NoModifier);
  QApplication::sendEvent(to, &e);
  QApplication::processEvents();
}
// A press and its release, as one keystroke.
void Tap(int key) {
  Key(key, true);
  Key(key, false);
}

// Whether the pad button is enabled for the current selection, read from its state bits.
bool PadEnabled(CZorvixDlg& dlg) {
  return dlg.GetButtonState(dlg.IndexFromId(viewer::kBtnPad)) & vbutton::kEnabled;
}

TEST_F(ViewerLive, TheKeysDriveTheTilesAndTheirCameras) {
  dlg_->activateWindow();
  dlg_->SetSplit(2);
  CVideoWnd* door = OpenLive("Front Door", 0);
  CVideoWnd* room = OpenLive("Living Room", 1);
  // Keys start at tile 1. The first case moves selection and focus to tile 2, and every later case
  // acts on that tile until the last one goes back.
  door->setFocus();
  SimCamera* room_camera = g_world->demo.Camera("Living Room");
  // Read afresh on each check, since the sound keys change the stream flags between cases.
  auto flags = [&] { return dlg_->actions().ButtonInputs().stream_flags; };

  struct Case {
    const char* what;
    std::function<void()> keys;
    std::function<bool()> done;
  } cases[] = {
      {"2 selects and focuses tile 2", [] { Tap(Qt::Key_2); },
       [&] { return dlg_->pane()->selected() == 1 && dlg_->focusWidget() == room; }},
      {"S takes a snapshot", [] { Tap(Qt::Key_S); },
       [&] { return room->note()->text().startsWith("Snapshot saved"); }},
      {"M turns the sound off", [] { Tap(Qt::Key_M); },
       [&] { return (flags() & STREAM_AUDIBLE) == 0; }},
      {"M turns it on again", [] { Tap(Qt::Key_M); },
       [&] { return (flags() & STREAM_AUDIBLE) != 0; }},
      {"R records", [] { Tap(Qt::Key_R); }, [&] { return !room->RecordingBadge().isEmpty(); }},
      {"R stops", [] { Tap(Qt::Key_R); }, [&] { return room->RecordingBadge().isEmpty(); }},
      {"I shows the information", [] { Tap(Qt::Key_I); }, [&] { return room->InfoShown(); }},
      {"Left pans while held", [] { Key(Qt::Key_Left); },
       [&] { return room_camera->state().ptz_direction == 3 && room_camera->state().pan < 0; }},
      {"its release stops", [] { Key(Qt::Key_Left, false); },
       [&] { return room_camera->state().ptz_direction == 0; }},
      {"T without a microphone says so", [] { Key(Qt::Key_T); },
       [&] { return room->note()->text().toStdString() == LoadText(IDS_NO_MICROPHONE); }},
      {"F fills the screen", [] { Key(Qt::Key_T, false), Tap(Qt::Key_F); },
       [&] { return room->IsFullScreen(); }},
      {"Escape comes back", [] { Tap(Qt::Key_Escape); }, [&] { return !room->IsFullScreen(); }},
      {"F11 fills the screen", [] { Tap(Qt::Key_F11); }, [&] { return room->IsFullScreen(); }},
      {"F11 comes back", [] { Tap(Qt::Key_F11); }, [&] { return !room->IsFullScreen(); }},
      {"1 goes back to tile 1", [] { Tap(Qt::Key_1); },
       [&] { return dlg_->pane()->selected() == 0 && dlg_->focusWidget() == door; }},
  };
  // Cases run in order and build on each other; the full-screen case first releases the T held by
  // the case before it. The information setting keeps one bit per tile, and 1 << 1 is tile 2, the
  // only tile whose information was turned on.
  for (const Case& c : cases) {
    c.keys();
    EXPECT_TRUE(Within(3s, c.done)) << c.what;
  }
  // The information is remembered for its tile.
  EXPECT_EQ(ReadConfigInt(cfg::kTileInfo), 1 << 1);

  // Enter on the list opens its current camera.
  CDeviceListView* list = dlg_->device_list_view();
  // The list gets the focus so that Return goes to it rather than to a tile.
  list->setFocus();
  list->setCurrentRow(Index("Garden"));
  Tap(Qt::Key_Return);
  // Which free slot Garden lands in is not fixed, so all four slots are searched.
  EXPECT_TRUE(Within(8s, [&] {
    for (int slot = 0; slot < 4; ++slot)
      if (Tile(slot)->Device() && RecordOf(Tile(slot)->Device()).name == "Garden") return true;
    return false;
  }));
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(ViewerLive, ThePadIsForCamerasThatPanAndTilt) {
  // Four tiles, one camera in each, so the pad state can be checked for each selection.
  dlg_->SetSplit(2);
  struct Case {
    const char* camera;
    bool pad;
  } cases[] = {{"Front Door", false}, {"Living Room", true}, {"Garden", false}, {"Driveway", true}};
  for (int slot = 0; slot < 4; ++slot) OpenLive(cases[slot].camera, slot);
  for (int slot = 0; slot < 4; ++slot) {
    // UpdateButtons refreshes the button states after each selection, and the pad state is read
    // from them.
    dlg_->pane()->SelectTile(slot);
    dlg_->UpdateButtons();
    EXPECT_EQ(PadEnabled(*dlg_), cases[slot].pad) << cases[slot].camera;
  }
  // Slot 3 was selected last. Once it is closed, the selection has no camera and the pad must be
  // off.
  dlg_->actions().CloseSelected();
  dlg_->UpdateButtons();
  EXPECT_FALSE(PadEnabled(*dlg_)) << "an empty tile";
}

TEST_F(ViewerLive, TheInformationIsMeasuredFromTheStream) {
  CVideoWnd* t = OpenLive("Front Door", 0);
  dlg_->pane()->SelectTile(0);
  t->setFocus();
  Tap(Qt::Key_I);
  // Two seconds of pictures fill the rate window.
  ASSERT_TRUE(Within(4s, [&] { return t->InfoText().contains("fps"); }));
  // The information first shows a rate. The 2.2 s pause is longer than the two-second window, so
  // the window fills before the full text is read.
  QApplication::processEvents();
  std::this_thread::sleep_for(2200ms);
  ASSERT_TRUE(Within(1s, [&] { return t->InfoText().contains("Front Door"); }));
  const QString info = t->InfoText();
  // Each of these parts must appear in the text; the fps figure is checked separately because it
  // varies.
  for (const char* part : {"640 x 360", "H.264", "direct", "ms ago", "kbit/s"})
    EXPECT_TRUE(info.contains(part)) << part << " in " << info.toStdString();
  // The demo camera sends 15 frames a second; the measure shows what came.
  EXPECT_TRUE(info.contains(QRegularExpression("1[3-6]\\.\\d fps"))) << info.toStdString();
  EXPECT_FALSE(info.contains("Battery")) << "Front Door has none";
}

TEST_F(ViewerLive, ThreeByThreeShowsEveryOnlineCameraAtTheReducedSize) {
  Tap(Qt::Key_L);  // 2x2
  Tap(Qt::Key_L);  // 3x3
  // Each L moves one layout on: 1x1, 2x2, 3x3, then back to 1x1. The view setting stores the side,
  // 3 here.
  ASSERT_EQ(dlg_->pane()->GetTileCount(), 9);
  EXPECT_EQ(ReadConfigInt(cfg::kView), 3);
  std::vector<std::string> online;
  for (int i = 0; i < dlg_->devices().size(); ++i)
    if (dlg_->devices().record(i).is_online) online.push_back(dlg_->devices().record(i).name);
  // The demo has six online cameras, and all of them fit in nine tiles.
  ASSERT_EQ(online.size(), 6u);
  for (size_t slot = 0; slot < online.size(); ++slot)
    OpenLive(online[slot], static_cast<int>(slot));
  // At 3x3, each tile must reach the reduced profile, 320 pixels wide, against the 640 the
  // information test sees in a single tile.
  for (size_t slot = 0; slot < online.size(); ++slot) {
    CVideoWnd* t = Tile(static_cast<int>(slot));
    // Pictures sent before the camera heard of the reduced profile may come
    // first; the profile must follow within moments.
    EXPECT_TRUE(Within(4s, [&] { return t->Meter()->Measure(0, MonotonicMs()).width == 320; }))
        << online[slot] << ": the reduced profile, not "
        << t->Meter()->Measure(0, MonotonicMs()).width;
    EXPECT_TRUE(Live(t)) << online[slot];
  }
  Tap(Qt::Key_L);  // back to 1x1: the other tiles stop
  EXPECT_EQ(dlg_->pane()->GetTileCount(), 1);
  // Leaving 3x3 empties slots 1 to 8.
  for (int slot = 1; slot < 9; ++slot) EXPECT_EQ(Tile(slot)->Device(), nullptr) << slot;
}

QAction* Named(QMenu* menu, const QString& text) {
  // Menu texts carry the shortcut after a tab, so only the part before it is compared. No match
  // gives null.
  for (QAction* a : menu->actions())
    if (a->text().section('\t', 0, 0) == text) return a;
  return nullptr;
}

TEST_F(ViewerLive, TheTileAndListMenusOfferTheirActions) {
  CVideoWnd* t = OpenLive("Front Door", 0);
  // Shared so the timer's lambda can fill the list the test reads, and the pointer keeps the list
  // alive whenever the timer runs.
  auto texts = std::make_shared<QStringList>();
  // The texts are read right after sendEvent returns, so this timer fires during that call, inside
  // the open menu's event loop. It reads the entries, triggers one and closes the menu.
  QTimer::singleShot(200, [texts] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    // An ASSERT in a lambda only leaves the lambda; the outer EXPECT then fails on an empty list.
    ASSERT_NE(menu, nullptr);
    for (QAction* a : menu->actions())
      if (!a->isSeparator()) *texts << a->text().section('\t', 0, 0);
    Named(menu, "Information")->trigger();
    menu->close();
  });
  QContextMenuEvent right(QContextMenuEvent::Mouse, QPoint(50, 50), t->mapToGlobal(QPoint(50, 50)));
  QApplication::sendEvent(t, &right);
  EXPECT_EQ(*texts, (QStringList{"Snapshot", "Record", "Sound off", "Information", "Full screen",
                                 "Close Video"}));
  ASSERT_TRUE(Within(2s, [&] { return t->InfoShown(); })) << "the menu's Information";

  CDeviceListView* list = dlg_->device_list_view();
  texts->clear();
  // The same pattern for the camera list, this time opened on Garden's row.
  QTimer::singleShot(200, [texts] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    for (QAction* a : menu->actions())
      if (!a->isSeparator()) *texts << a->text().section('\t', 0, 0);
    Named(menu, "Copy uuid")->trigger();
    menu->close();
  });
  const QRect row = list->visualItemRect(list->item(Index("Garden")));
  QContextMenuEvent on_row(QContextMenuEvent::Mouse, row.center(),
                           list->viewport()->mapToGlobal(row.center()));
  // Sent to the viewport, which receives the list's mouse events, at the centre of the row.
  QApplication::sendEvent(list->viewport(), &on_row);
  EXPECT_EQ(*texts, (QStringList{"Open", "Open in tile 1", "Copy uuid", "Refresh thumbnail"}));
  // Copy uuid must have put Garden's uuid on the clipboard.
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "ZVX0000000001002");
}

class ViewerRestart : public ViewerLive {
 protected:
  // Runs before the window exists. View 2 asks for four tiles, and the remembered tiles put one
  // uuid in slot 0 and one in slot 3, with empty strings for slots 1 and 2.
  void BeforeWindow() override {
    WriteConfigInt("config", "view", 2);
    std::vector<std::string> uuids(4);
    for (const auto& [slot, uuid] : {std::pair{0, "ZVX0000000001002"}, {3, "ZVX0000000001005"}})
      uuids[slot] = uuid;
    WriteConfigString(cfg::kTiles.section, cfg::kTiles.key, FormatTileMemory(uuids));
  }
};

// The remembered cameras open by themselves in the slots they were saved in, untouched slots stay
// empty, and no box appears.
TEST_F(ViewerRestart, TheCamerasOfTheLastRunComeBackInTheirTiles) {
  EXPECT_EQ(dlg_->pane()->GetTileCount(), 4);
  ASSERT_TRUE(Within(10s, [&] { return Live(Tile(0)) && Live(Tile(3)); }));
  EXPECT_EQ(RecordOf(Tile(0)->Device()).name, "Garden");
  EXPECT_EQ(RecordOf(Tile(3)->Device()).name, "Car");
  EXPECT_EQ(Tile(1)->Device(), nullptr);
  EXPECT_TRUE(boxes_.empty());
}

}  // namespace
