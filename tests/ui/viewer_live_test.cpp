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
#include <QImage>
#include <QMouseEvent>
#include <QSignalSpy>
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
#include "base/log.h"
#include "device/ppcs_init.h"
#include "platform/qt/qt_video.h"
#include "res/strings.h"
#include "sim/camera/sim_camera.h"
#include "transport/p2p_api.h"
#include "ui/core/device_list.h"
#include "ui/core/tile_memory.h"
#include "ui/core/tile_meter.h"
#include "ui/core/tile_status.h"
#include "ui/device_list_view.h"
#include "ui/main/demo_world.h"
#include "ui/tile_note.h"
#include "ui/video_list_pane.h"
#include "ui/video_wnd.h"
#include "ui/zorvix_dlg.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr int kLens0Channel = 2;  // a camera's live video of lens 0

struct World {
  std::string dir;
  DemoWorld demo;
  std::unique_ptr<CQuarnServer> account;
};
World* g_world = nullptr;

class WorldEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    g_world = new World;
    char pattern[] = "/tmp/zorvix-live-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    g_world->dir = pattern;
    setenv("ZORVIX_SOUND", "null", 1);
    setenv("ZORVIX_KEYRING", "off", 1);
    InitConfigDir("Zorvix", g_world->dir);
    LogInit(LOG_TO_FILE, (g_world->dir + "/zorvix.log").c_str(), 0);
    InstallQtVideo();
    std::string error;
    ASSERT_TRUE(g_world->demo.Start(&error)) << error;
    g_world->account = std::make_unique<CQuarnServer>();
    const std::string json = MakeP2pInitJson(g_world->demo.p2p_init(), SessionAliveSec());
    g_world->account->SetTransportHooks(
        {[json] { P2pInitialize(json.c_str()); }, [] { P2pShutdown(); }});
    ASSERT_EQ(g_world->account->InitEndpointsAt(g_world->demo.discovery_url()), 0);
    ASSERT_EQ(g_world->account->Login(g_world->demo.user(), g_world->demo.password()), 0);
  }
  void TearDown() override {
    g_world->account.reset();
    g_world->demo.Stop();
    LogInit(0, nullptr, 0);
    std::error_code ec;
    if (::testing::UnitTest::GetInstance()->Failed())
      printf("kept %s\n", g_world->dir.c_str());
    else
      fs::remove_all(g_world->dir, ec);
    delete g_world;
    g_world = nullptr;
  }
};
const auto* const kRegistered = ::testing::AddGlobalTestEnvironment(new WorldEnvironment);

// Runs the event loop until `done` or `limit`; the result of `done`.
bool Within(std::chrono::milliseconds limit, const std::function<bool()>& done) {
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
  const QImage img = w->grab().toImage();
  long red = 0, blue = 0, n = 0;
  for (int y = img.height() / 4; y < img.height() * 3 / 4; y += 4)
    for (int x = img.width() / 4; x < img.width() * 3 / 4; x += 4) {
      const QColor c = img.pixelColor(x, y);
      red += c.red();
      blue += c.blue();
      ++n;
    }
  if (n == 0 || std::abs(red - blue) < n * 4) return -1;
  return blue > red ? 0 : 1;
}

class ViewerLive : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    dir_ = g_world->dir + "/" + name;
    fs::create_directories(dir_ + "/data");
    InitConfigDir("Zorvix", dir_);
    SetDataDirOverride(dir_ + "/data");
    App() = AppState{};
    App().user_name = g_world->demo.user();
    BeforeWindow();
    dlg_ = std::make_unique<CZorvixDlg>(g_world->account.get(), nullptr);
    dlg_->message_box = [this](bool, const QString&, const QString& text) {
      boxes_.push_back(text.toStdString());
    };
    dlg_->resize(1280, 800);
    dlg_->show();
    ASSERT_TRUE(Within(5s, [&] { return dlg_->devices().size() > 0; }));
  }
  void TearDown() override {
    for (const char* camera : {"Front Door", "Garden", "Driveway", "Car", "Living Room"})
      if (SimCamera* c = g_world->demo.Camera(camera)) c->SetFaults({});
    dlg_.reset();
    SetDataDirOverride("");
  }
  // Before the window is made (a test may prepare the configuration).
  virtual void BeforeWindow() {}

  int Index(const std::string& name) const {
    for (int i = 0; i < dlg_->devices().size(); ++i)
      if (dlg_->devices().record(i).name == name) return i;
    ADD_FAILURE() << "no camera " << name;
    return -1;
  }
  CVideoWnd* Tile(int slot) const { return dlg_->pane()->Tile(slot); }
  // A picture arrived since the tile's stream started.
  static bool Live(CVideoWnd* t) {
    return t->Meter()->NewestMs(0) > 0 && t->state().status() == kTileFirstPicture &&
           !t->state().dimmed();
  }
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
  stall_cured.stall_after_frames = 30;
  stall_cured.stall_per_stream = true;
  SimCameraFaults stall;
  stall.stall_channel = kLens0Channel;
  stall.stall_after_frames = 30;
  SimCameraFaults drop;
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
    const int64_t opened = t->Meter()->NewestMs(0);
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
    const CDeviceListView::Row row = dlg_->device_list_view()->RowFor(Index(c.camera));
    EXPECT_EQ(row.note.text, t->StatusString());

    // Then it comes back by itself, the way the case says.
    steps = Follow(t, 30s, [&] { return Live(t) && t->Meter()->NewestMs(0) > opened + 3000; });
    ASSERT_TRUE(Live(t)) << "no picture again; last status " << t->state().status();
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
    EXPECT_TRUE(boxes_.empty()) << boxes_.front();

    g_world->demo.Camera(c.camera)->SetFaults({});
    dlg_->actions().CloseSelected();
  }
}

TEST_F(ViewerLive, AStreamWithoutPicturesGivesUpWaitingAndTriesAgain) {
  SimCameraFaults never;
  never.stall_channel = kLens0Channel;
  never.stall_after_frames = 0;
  g_world->demo.Camera("Car")->SetFaults(never);
  dlg_->OpenDevice(Index("Car"), 0);
  CVideoWnd* t = Tile(0);
  EXPECT_EQ(t->state().status(), kTileWaitingStream);
  QSignalSpy restarts(t, &CVideoWnd::restartRequested);
  const std::vector<Step> steps =
      Follow(t, 14s, [&] { return t->state().status() == kTileNoVideoFromCamera; });
  ASSERT_EQ(t->state().status(), kTileNoVideoFromCamera);
  EXPECT_EQ(steps.front(), (Step{kTileWaitingStream, false}));
  EXPECT_TRUE(t->state().dimmed());
  EXPECT_NE(t->StatusString().indexOf("The camera sends no video."), -1);
  ASSERT_TRUE(Within(2s, [&] { return restarts.count() > 0; }));
  // The camera is well again: the retry brings the picture.
  g_world->demo.Camera("Car")->SetFaults({});
  EXPECT_TRUE(Within(15s, [&] { return Live(t); }));
}

TEST_F(ViewerLive, APausedPlaybackIsNotStalled) {
  dlg_->SetMode(viewer::kModeCloud);
  dlg_->OpenDevice(Index("Front Door"), 0);
  CVideoWnd* t = Tile(0);
  ASSERT_TRUE(Within(10s, [&] { return t->HasPicture(); }));
  ASSERT_TRUE(dlg_->actions().TogglePause());
  const auto steps = Follow(t, 5s, [] { return false; });
  EXPECT_EQ(t->state().watch(), TileState::Watch::kOff);
  for (const Step& s : steps) EXPECT_FALSE(s.dimmed) << s.status;
  EXPECT_NE(t->state().status(), kTileNoVideoFor);
}

TEST_F(ViewerLive, ExchangeSwapsWhichLensEachWindowShows) {
  CVideoWnd* t = OpenLive("Living Room", 0);
  dlg_->OnCommand(viewer::kBtnPip);
  ASSERT_TRUE(Within(8s, [&] { return t->pip()->isVisible() && t->pip()->HasPicture(); }));
  ASSERT_TRUE(Within(3s, [&] { return LensShown(t) == 0 && LensShown(t->pip()) == 1; }))
      << LensShown(t) << " " << LensShown(t->pip());
  dlg_->OnCommand(viewer::kBtnExchange);
  EXPECT_TRUE(Within(5s, [&] { return LensShown(t) == 1 && LensShown(t->pip()) == 0; }))
      << "after the exchange: " << LensShown(t) << " " << LensShown(t->pip());
  dlg_->OnCommand(viewer::kBtnExchange);
  EXPECT_TRUE(Within(5s, [&] { return LensShown(t) == 0 && LensShown(t->pip()) == 1; }))
      << "back: " << LensShown(t) << " " << LensShown(t->pip());
}

TEST_F(ViewerLive, DraggingTheNavigatorPansAndNeverDragsTheTile) {
  dlg_->SetSplit(2);
  CVideoWnd* t = OpenLive("Front Door", 0);
  OpenLive("Garden", 1);
  ASSERT_TRUE(Within(3s, [&] { return t->HasPicture(); }));
  // Zoom in with the wheel: the navigator appears in the corner.
  const QPointF centre(t->width() / 2.0, t->height() / 2.0);
  for (int i = 0; i < 4; ++i) {
    QWheelEvent wheel(centre, t->mapToGlobal(centre), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(t, &wheel);
  }
  ASSERT_TRUE(Within(3s, [&] { return t->PictureGeometry().zoomed; }));
  const VideoRect nav = t->PictureGeometry().navigator;
  ASSERT_FALSE(nav.Empty());
  const VideoRect src_before = t->PictureGeometry().src;
  const QPoint in_nav((nav.left + nav.right) / 2 + 5, (nav.top + nav.bottom) / 2 + 5);
  auto mouse = [&](QEvent::Type type, QPoint p, Qt::MouseButtons buttons) {
    QMouseEvent e(type, p, t->mapToGlobal(p), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(t, &e);
  };
  mouse(QEvent::MouseButtonPress, in_nav, Qt::LeftButton);
  // Out of the navigator and far out of the tile, onto the next tile.
  for (int dx = 10; dx <= 600; dx += 60)
    mouse(QEvent::MouseMove, in_nav + QPoint(dx, 0), Qt::LeftButton);
  EXPECT_FALSE(dlg_->pane()->drag_active()) << "the navigator drag started a tile drag";
  mouse(QEvent::MouseButtonRelease, in_nav + QPoint(600, 0), Qt::NoButton);
  EXPECT_EQ(dlg_->pane()->Tile(0), t) << "the tiles changed places";
  EXPECT_TRUE(Within(2s, [&] { return t->PictureGeometry().zoomed; })) << "the zoom was lost";
  EXPECT_FALSE(t->PictureGeometry().src == src_before) << "the press in the navigator did not pan";
}

TEST_F(ViewerLive, SnapshotsAndRecordingsSayWhatTheyDidOnTheTile) {
  dlg_->SetSplit(2);
  CVideoWnd* garden = OpenLive("Garden", 1);
  CVideoWnd* t = OpenLive("Front Door", 0);
  dlg_->pane()->SelectTile(0);

  // A snapshot: a note names the file once it is there, with its folder.
  dlg_->OnCommand(viewer::kBtnSnapshot);
  ASSERT_TRUE(Within(4s, [&] { return t->note()->isVisible(); }));
  EXPECT_TRUE(t->note()->text().startsWith("Snapshot saved: ZVX0000000001001-"))
      << t->note()->text().toStdString();
  const QString jpg = t->note()->folder() + "/" + t->note()->text().mid(16);
  EXPECT_TRUE(fs::exists(jpg.toStdString())) << jpg.toStdString();
  EXPECT_EQ(t->note()->folder().toStdString(), DataDir());

  // Recording both tiles: each wears its badge; the stop names the file.
  dlg_->OnCommand(viewer::kBtnRecord);
  EXPECT_TRUE(t->note()->text().startsWith("Recording to ZVX0000000001001-"));
  dlg_->pane()->SelectTile(1);
  dlg_->OnCommand(viewer::kBtnRecord);
  ASSERT_TRUE(Within(3s, [&] {
    return t->RecordingBadge() == "REC 00:01" && garden->RecordingBadge().startsWith("REC 00:0");
  })) << t->RecordingBadge().toStdString();
  dlg_->pane()->SelectTile(0);
  dlg_->OnCommand(viewer::kBtnRecord);
  EXPECT_TRUE(t->note()->text().startsWith("Recording saved: ZVX0000000001001-"));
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
  setenv("PATH", path.c_str(), 1);
  ASSERT_TRUE(said);
  EXPECT_NE(boxes_.back().find(DataDir()), std::string::npos) << boxes_.back();
  boxes_.clear();
}

class ViewerRestart : public ViewerLive {
 protected:
  void BeforeWindow() override {
    WriteConfigInt("config", "view", 2);
    std::vector<std::string> uuids(4);
    for (const auto& [slot, uuid] : {std::pair{0, "ZVX0000000001002"}, {3, "ZVX0000000001005"}})
      uuids[slot] = uuid;
    WriteConfigString(cfg::kTiles.section, cfg::kTiles.key, FormatTileMemory(uuids));
  }
};

TEST_F(ViewerRestart, TheCamerasOfTheLastRunComeBackInTheirTiles) {
  EXPECT_EQ(dlg_->pane()->GetTileCount(), 4);
  ASSERT_TRUE(Within(10s, [&] { return Live(Tile(0)) && Live(Tile(3)); }));
  EXPECT_EQ(RecordOf(Tile(0)->Device()).name, "Garden");
  EXPECT_EQ(RecordOf(Tile(3)->Device()).name, "Car");
  EXPECT_EQ(Tile(1)->Device(), nullptr);
  EXPECT_TRUE(boxes_.empty());
}

}  // namespace
