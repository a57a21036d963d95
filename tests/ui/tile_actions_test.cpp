// The main window's device actions against the simulated cloud (object
// stores, account service, P2P server and cameras of the demo world, on
// loopback): the playback modes' days, the buttons on a playing tile, and
// the live cases that need real sessions. The windows are small stand-ins.
#include "ui/core/tile_actions.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "account/quarn_server.h"
#include "app/config.h"
#include "base/log.h"
#include "cloud/cs_player.h"
#include "device/device_node.h"
#include "device/ppcs_init.h"
#include "device/result_codes.h"
#include "device/tile_status.h"
#include "media/record/media_file_name.h"
#include "res/strings.h"
#include "sim/camera/sim_camera.h"
#include "tests/render/render_test_support.h"
#include "tests/support/signed_in_demo.h"
#include "ui/core/device_list.h"
#include "ui/core/tile_meter.h"
#include "ui/core/tile_status.h"

using namespace viewer;
namespace fs = std::filesystem;

namespace {

// Polls the condition every 20 ms until it holds or the limit (8 s by default) passes, then checks
// once more so a result that came during the last sleep still counts.
template <typename Pred>
bool Eventually(Pred done, std::chrono::milliseconds limit = std::chrono::milliseconds(8000)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return done();
}

// Remembers the events a sink posts.
class RecordingTarget : public IAvEventTarget {
 public:
  // Posts may come from a thread other than the one running the checks, so every access to the
  // list takes the mutex.
  void PostAvEvent(uint32_t message, int code, intptr_t value) override {
    std::lock_guard<std::mutex> lock(mutex_);
    events_.push_back({message, code, value});
  }
  bool Saw(int code) const {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& e : events_)
      if (e.code == code) return true;
    return false;
  }
  // Looks at the newest matching event first and returns 0 when the code was never posted, which
  // PositionArrives treats as no position yet.
  int64_t LastValue(int code) const {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = events_.rbegin(); it != events_.rend(); ++it)
      if (it->code == code) return static_cast<int64_t>(it->value);
    return 0;
  }
  void Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    events_.clear();
  }

 private:
  struct Event {
    uint32_t message;
    int code;
    intptr_t value;
  };
  mutable std::mutex mutex_;
  std::vector<Event> events_;
};

// Windows without a display whose renderers draw into memory surfaces.
SurfaceWindowFactory* g_windows = nullptr;

// A tile whose two views draw into memory surfaces from the shared window factory: lens 0 into a
// default-size window, lens 1 into a 160 x 90 PiP window.
class FakeTile : public ITile {
 public:
  // window_index_ takes the factory's window count before windows_ adds its two, so
  // RenderOf(window_index_ + lens) finds this tile's renderers. This relies on index_,
  // window_index_ and windows_ being declared in that order, and on g_windows already existing.
  explicit FakeTile(int index)
      : index_(index),
        window_index_(static_cast<int>(g_windows->windows.size())),
        windows_{g_windows->AddWindow(), g_windows->AddWindow(160, 90)} {}
  int Index() const override { return index_; }
  DeviceNode* Device() const override { return device_; }
  void AttachDevice(DeviceNode* device) override { device_ = device; }
  // Clears the status and the watched flag and counts the reset; the device stays unless
  // clear_device is true.
  void ResetTile(bool clear_device) override {
    status_ = kTileNone;
    if (clear_device) device_ = nullptr;
    watched_ = false;
    ++resets_;
  }
  // Each status is also appended to seen_, so tests can check the whole sequence and not only the
  // last value.
  void SetStatus(int status) override {
    status_ = status;
    seen_.push_back(status);
  }
  void ShowResult(int code) override { last_result_ = code; }
  // Both lens views are handed out on every call, and the return value is the number filled.
  int GetRenderTarget(LensView views[2]) override {
    views[0] = LensView{};
    views[1] = LensView{};
    views[0].window = windows_[0].get();
    views[1].window = windows_[1].get();
    return 2;
  }
  void ShowPip(bool show) override { pip_ = show; }
  AvEventTargetPtr NotifyTarget() override { return notify_; }
  std::shared_ptr<StreamMeter> Meter() override { return meter_; }
  void WatchStream(bool on) override { watched_ = on; }
  void RetryLater(int code) override { retry_code_ = code; }

  int status() const { return status_; }
  // Pictures drawn into the tile's window (lens 0) or its PiP (lens 1) so far.
  int Pictures(int lens) const {
    CountingSurfaceRender* r = g_windows->RenderOf(window_index_ + lens);
    return r ? r->pictures : 0;
  }
  const std::vector<int>& seen() const { return seen_; }
  bool watched() const { return watched_; }
  int retry_code() const { return retry_code_; }
  RecordingTarget& events() { return *notify_; }
  void set_index(int i) { index_ = i; }

 private:
  int index_;
  const int window_index_;
  std::shared_ptr<FakeVideoWindow> windows_[2];
  DeviceNode* device_ = nullptr;
  int status_ = kTileNone;
  std::vector<int> seen_;
  int resets_ = 0;
  int last_result_ = 0;
  bool pip_ = false;
  bool watched_ = false;
  int retry_code_ = 0;
  std::shared_ptr<RecordingTarget> notify_ = std::make_shared<RecordingTarget>();
  std::shared_ptr<StreamMeter> meter_ = std::make_shared<StreamMeter>();
};

// A grid of nine tiles whose reported count starts at 1 and is raised with set_count.
class FakeGrid : public ITileGrid {
 public:
  FakeGrid() {
    for (int i = 0; i < 9; ++i) tiles_.push_back(std::make_unique<FakeTile>(i));
  }
  int TileCount() const override { return count_; }
  ITile* TileAt(int slot) const override {
    return slot >= 0 && slot < static_cast<int>(tiles_.size()) ? tiles_[slot].get() : nullptr;
  }
  ITile* SelectedTile() const override { return tiles_[selected_].get(); }
  // After ownership is swapped, the two tiles are renumbered so that Index() again matches the
  // slot.
  void SwapTiles(int a, int b) override {
    std::swap(tiles_[a], tiles_[b]);
    tiles_[a]->set_index(a);
    tiles_[b]->set_index(b);
    ++swaps_;
  }
  FakeTile& tile(int i) { return *tiles_[i]; }
  void set_count(int n) { count_ = n; }
  void select(int i) { selected_ = i; }
  int swaps() const { return swaps_; }

 private:
  std::vector<std::unique_ptr<FakeTile>> tiles_;
  int count_ = 1;
  int selected_ = 0;
  int swaps_ = 0;
};

// The timeline as the actions see it: the day's list, the cursor (the first
// recording at or after the day's start) and the positions posted to it.
class FakeTimeline : public ITimeline {
 public:
  // Stores the list and places the cursor: a t before a record moves to that record's start, and a
  // t inside a record or past every record stays. With records at 100 (50 long) and 300, t = 200
  // gives 300 and t = 120 gives 120. Only a non-empty list calls play_at with the cursor.
  void SetRecords(const std::vector<CloudRecord>* list, int64_t t) override {
    list_ = list;
    cursor_ = t;
    ++loads_;
    if (!list || list->empty()) return;
    for (const CloudRecord& r : *list) {
      if (t < r.start) {
        cursor_ = r.start;
        break;
      }
      if (t < r.start + r.duration) break;
    }
    if (play_at) play_at(cursor_);
  }
  // Counting clears lets tests see that leaving a mode emptied the timeline.
  void ClearRecords() override {
    list_ = nullptr;
    cursor_ = 0;
    ++clears_;
  }
  int64_t Cursor() const override { return cursor_; }
  AvEventTargetPtr EventTarget() override { return events_; }

  std::function<void(int64_t)> play_at;
  const std::vector<CloudRecord>* list() const { return list_; }
  RecordingTarget& events() { return *events_; }
  int clears() const { return clears_; }

 private:
  const std::vector<CloudRecord>* list_ = nullptr;
  int64_t cursor_ = 0;
  int loads_ = 0;
  int clears_ = 0;
  std::shared_ptr<RecordingTarget> events_ = std::make_shared<RecordingTarget>();
};

// A shell that keeps every message, text and connect error shown; its other calls do nothing.
class FakeShell : public IViewerShell {
 public:
  void ShowMessage(int text_id) override { messages.push_back(text_id); }
  void ShowText(const std::string& text) override { texts.push_back(text); }
  void ShowConnectError(int code) override { connect_errors.push_back(code); }
  void SetWaitCursor(bool) override {}
  void UpdateButtons() override {}
  void UpdateLensButton(DeviceNode*) override {}
  void Flush() override {}

  std::vector<int> messages;
  std::vector<std::string> texts;
  std::vector<int> connect_errors;
};

// The demo world, signed in, for the whole test program.
struct World : SignedInDemo {
  std::string dir;
};
World* g_world = nullptr;

class WorldEnvironment : public ::testing::Environment {
 public:
  // Runs once before any test. The temporary folder, config and data folders and log file exist
  // before the world starts, sound goes to a null output, and g_windows exists before any FakeTile
  // needs it. A failing ASSERT leaves SetUp early.
  void SetUp() override {
    g_world = new World;
    char pattern[] = "/tmp/zorvix-actions-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    g_world->dir = pattern;
    InitConfigDir("Zorvix", g_world->dir);
    SetDataDirOverride(g_world->dir + "/data");
    fs::create_directories(g_world->dir + "/data");
    LogInit(LOG_TO_FILE, (g_world->dir + "/zorvix.log").c_str(), 0);
    setenv("ZORVIX_SOUND", "null", 1);
    g_windows = new SurfaceWindowFactory;
    const std::string error = g_world->Start();
    ASSERT_EQ(error, "");
  }
  // Stops the world before deleting the window factory, then closes the log; when any test failed,
  // the folder is kept and its path printed.
  void TearDown() override {
    g_world->Stop();
    delete g_windows;
    g_windows = nullptr;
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
// Registering during static initialisation hands the environment to gtest before the tests run,
// and gtest owns it from then on.
const auto* const kRegistered = ::testing::AddGlobalTestEnvironment(new WorldEnvironment);

// Each test gets a fresh device list, grid, timeline and shell over the one shared world.
class TileActionsTest : public ::testing::Test {
 protected:
  // The device list must refresh without error first. play_at links the fake timeline to the
  // actions, so loading a day's records starts playback at the cursor.
  void SetUp() override {
    ASSERT_EQ(devices_.Refresh(), 0);
    actions_ = std::make_unique<TileActions>(grid_, timeline_, shell_);
    timeline_.play_at = [this](int64_t t) { actions_->PlayAt(t); };
  }
  // Devices are closed and the layout's tiles stopped, and the actions destroyed, while the device
  // nodes they point at still exist; only then is the list cleared.
  void TearDown() override {
    actions_->CloseAllDevices();
    actions_->StopTilesOfLayout();
    actions_.reset();
    devices_.Clear();
  }
  // Looks up a camera by its record name; a missing name fails the test and gives null.
  DeviceNode* Named(const std::string& name) {
    for (int i = 0; i < devices_.size(); ++i)
      if (devices_.record(i).name == name) return devices_.node(i);
    ADD_FAILURE() << "no camera " << name;
    return nullptr;
  }
  // The position the timeline was last told, once playback reports one.
  bool PositionArrives() {
    return Eventually([&] { return timeline_.events().LastValue(kAvEventPosition) > 0; });
  }
  static constexpr int kAvEventPosition = AV_EVENT_SEGMENT_START;

  // Built from g_world's account, so the global environment must have set up first, which gtest
  // does before any test.
  DeviceList devices_{g_world->account.get()};
  FakeGrid grid_;
  FakeTimeline timeline_;
  FakeShell shell_;
  std::unique_ptr<TileActions> actions_;
};

// Cloud mode with two cameras that have recordings and one without. Each opens in tile 0 (-1
// chooses no tile) and is closed at the end of its pass, so the next camera finds tile 0 empty.
TEST_F(TileActionsTest, CloudDayPlaysWithoutASessionEvenForAnOfflineCamera) {
  struct Case {
    const char* camera;
    bool has_records;
  };
  const Case cases[] = {{"Barn", true}, {"Front Door", true}, {"Garage", false}};
  actions_->set_mode(kModeCloud);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.camera);
    // Clearing the timeline's events keeps the previous camera's position from satisfying
    // PositionArrives.
    timeline_.events().Clear();
    DeviceNode* d = Named(c.camera);
    actions_->OpenDevice(d, -1);
    FakeTile& tile = grid_.tile(0);
    ASSERT_EQ(tile.Device(), d);
    EXPECT_TRUE(shell_.connect_errors.empty());
    EXPECT_TRUE(d->client() == nullptr || !d->client()->IsConnected());
    // "Fetching playlist ..." while the list loads, never "Connecting ...".
    ASSERT_FALSE(tile.seen().empty());
    EXPECT_EQ(tile.seen().front(), kTileFetchingPlaylist);
    for (int s : tile.seen()) EXPECT_NE(s, kTileConnecting);
    ASSERT_NE(timeline_.list(), nullptr);
    // Without records the tile says so, and the cloud player stays at status 0.
    if (!c.has_records) {
      EXPECT_EQ(tile.status(), kTileNoPlaybackList);
      EXPECT_EQ(d->GetCloudPlayer()->GetStatus(), 0);
      continue;
    }
    EXPECT_EQ(tile.status(), kTileFetchingPlaylist) << "until the first picture";
    // The day starts before its first record, so FakeTimeline moves the cursor to that record's
    // start.
    EXPECT_EQ(timeline_.Cursor(), timeline_.list()->front().start);
    ASSERT_TRUE(PositionArrives());
    EXPECT_GE(timeline_.events().LastValue(kAvEventPosition), timeline_.list()->front().start);
    EXPECT_TRUE(Eventually([&] { return tile.Pictures(0) > 0; })) << "no picture";
    EXPECT_TRUE(tile.events().Saw(AV_EVENT_FIRST_FRAME)) << "the tile is not told of the picture";
    // Closing the selected tile (tile 0, the default) stops the player, empties the timeline and
    // detaches the device.
    actions_->CloseSelected();
    EXPECT_EQ(d->GetCloudPlayer()->GetStatus(), 0) << "closing the tile stops its player";
    EXPECT_EQ(timeline_.list(), nullptr);
    EXPECT_EQ(tile.Device(), nullptr);
  }
}

// Cloud playback of one camera, checked through the button inputs, the sound flag, and the files
// that snapshot and recording write.
TEST_F(TileActionsTest, CloudButtonsActOnThePlayerAndNameFilesByThePlaybackTime) {
  actions_->set_mode(kModeCloud);
  DeviceNode* d = Named("Front Door");
  actions_->OpenDevice(d, -1);
  ASSERT_TRUE(PositionArrives());
  CCsPlayerFw* player = d->GetCloudPlayer();

  // Speeds: the buttons' checks follow the player's speed.
  for (int speed : {2, 1, 0}) {
    actions_->SetSpeed(speed);
    const TileButtonInputs in = actions_->ButtonInputs();
    EXPECT_EQ(in.cloud_speed, speed);
    // For each speed, the inputs must report it and DecideTileButtons must include a check on
    // kBtnSpeed0 + speed.
    const auto changes = DecideTileButtons(in);
    const ButtonChange checked{kBtnSpeed0 + speed, ButtonChange::kCheck, true};
    EXPECT_NE(std::find(changes.begin(), changes.end(), checked), changes.end()) << speed;
  }
  // Sound toggles the player's sink.
  const bool sound_on = player->GetStatus() & kCloudSound;
  actions_->ToggleSound();
  EXPECT_EQ(static_cast<bool>(player->GetStatus() & kCloudSound), !sound_on);

  // Snapshot and recording carry the playback position, not the clock.
  const int64_t position = timeline_.Cursor();
  // FakeTimeline only moves its cursor in SetRecords, so position stays the value both file names
  // must carry.
  const std::string uuid = d->record().uuid;
  const std::string snap = actions_->Snapshot();
  EXPECT_EQ(snap, MediaFileName(DataDir(), uuid, position, kSnapshotExtension));
  EXPECT_TRUE(Eventually([&] { return fs::exists(snap) && fs::file_size(snap) > 0; }));
  const RecordChange started = actions_->ToggleRecord();
  const std::string rec = started.path;
  EXPECT_EQ(started.kind, RecordChange::kStarted);
  EXPECT_EQ(rec, MediaFileName(DataDir(), uuid, position, kRecordExtension));
  EXPECT_TRUE(Eventually([&] { return (player->GetStatus() & kCloudRecording) != 0; }));
  // Recording for 1.5 s lets RecordingSeconds reach at least 1.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  EXPECT_GE(actions_->RecordingSeconds(&grid_.tile(0)), 1);
  const RecordChange stopped = actions_->ToggleRecord();
  EXPECT_EQ(stopped.kind, RecordChange::kStopped);
  EXPECT_EQ(stopped.path, rec) << "the stop names the file it completed";
  // After the stop, RecordingSeconds reports -1, and the completed file must hold more than 1000
  // bytes.
  EXPECT_EQ(actions_->RecordingSeconds(&grid_.tile(0)), -1);
  EXPECT_EQ(player->GetStatus() & kCloudRecording, 0);
  EXPECT_GT(fs::file_size(rec), 1000u);
}

// SD mode needs a live session. A camera without a card shows exactly one text and loads nothing,
// while a camera with a card connects, sets the playback stream flag and plays its day.
TEST_F(TileActionsTest, SdDayPlaysThroughTheSessionAndACameraWithoutCardSaysSo) {
  actions_->set_mode(kModeSd);
  // A camera without a card: the message, nothing loaded.
  DeviceNode* garden = Named("Garden");
  actions_->OpenDevice(garden, -1);
  ASSERT_EQ(shell_.texts.size(), 1u);
  EXPECT_EQ(shell_.texts[0], LoadText(IDS_NO_SD_CARD));
  EXPECT_EQ(timeline_.list(), nullptr);
  EXPECT_EQ(grid_.tile(0).Device(), nullptr);

  DeviceNode* d = Named("Front Door");
  actions_->OpenDevice(d, -1);
  FakeTile& tile = grid_.tile(0);
  ASSERT_EQ(tile.Device(), d);
  ASSERT_NE(d->client(), nullptr);
  EXPECT_TRUE(d->client()->IsConnected());
  EXPECT_NE(tile.status(), kTileConnecting);
  ASSERT_NE(timeline_.list(), nullptr);
  ASSERT_FALSE(timeline_.list()->empty()) << "the demo cameras record on their cards every day";
  EXPECT_TRUE(d->client()->GetStreamFlags() & STREAM_PLAYBACK);
  ASSERT_TRUE(PositionArrives());
  EXPECT_TRUE(Eventually([&] { return tile.events().Saw(2) && tile.Pictures(0) > 0; }))
      << "no picture";

  // The speed buttons follow the card's rate.
  actions_->SetSpeed(1);
  // SetSpeed reaches the button inputs as the card's rate.
  EXPECT_EQ(actions_->ButtonInputs().sd_rate, 1);
  actions_->SetSpeed(0);
  EXPECT_EQ(actions_->ButtonInputs().sd_rate, 0);

  // Leaving the mode stops the playback and resets the tile.
  actions_->StopTilesOfLayout();
  EXPECT_EQ(d->client()->GetStreamFlags() & STREAM_PLAYBACK, 0u);
  EXPECT_EQ(tile.Device(), nullptr);
  EXPECT_GE(timeline_.clears(), 1);
}

// Live mode with four tiles: cameras opened with no tile chosen fill tiles 0 to 3 in order.
TEST_F(TileActionsTest, LiveOpeningSwapsAShownCameraAndReplacesTileZeroWhenAllAreBusy) {
  actions_->set_mode(kModeLive);
  grid_.set_count(4);
  const char* names[] = {"Front Door", "Garden", "Driveway", "Car"};
  for (const char* n : names) actions_->OpenDevice(Named(n), -1);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(grid_.tile(i).Device(), Named(names[i])) << i;

  // Already shown with a live session: the tiles change places.
  actions_->OpenDevice(Named("Front Door"), 2);
  // Front Door, in tile 0, is asked for tile 2, so the tiles swap once and Driveway moves from
  // tile 2 into tile 0.
  EXPECT_EQ(grid_.swaps(), 1);
  EXPECT_EQ(grid_.tile(2).Device(), Named("Front Door"));
  EXPECT_EQ(grid_.tile(0).Device(), Named("Driveway"));

  // Every tile busy and no tile given: tile 0's camera makes way.
  DeviceNode* driveway = Named("Driveway");
  // With all four tiles busy and -1 given, tile 0, now holding Driveway, is reused, and Driveway's
  // live stream is stopped.
  actions_->OpenDevice(Named("Living Room"), -1);
  EXPECT_EQ(grid_.tile(0).Device(), Named("Living Room"));
  EXPECT_EQ(driveway->client()->GetStreamFlags() & STREAM_LIVE, 0u);

  // Idle close: only the 4G ("sim") cameras close, and say why.
  grid_.tile(0).events().Clear();
  // The device type decides. A type containing sim ends in kTileIdleClosed with its stream flags
  // cleared and the watch stopped, while other cameras keep streaming and stay watched.
  actions_->CloseIdleDevices();
  for (int i = 0; i < 4; ++i) {
    DeviceNode* d = grid_.tile(i).Device();
    const bool four_g = d->record().device_type.find("sim") != std::string::npos;
    EXPECT_EQ(grid_.tile(i).status() == kTileIdleClosed, four_g) << d->record().name;
    EXPECT_EQ(d->client()->GetStreamFlags() == 0, four_g) << d->record().name;
    EXPECT_EQ(grid_.tile(i).watched(), !four_g) << "a closed stream is not a stalled one";
  }
}

}  // namespace

namespace {

// This uses the same fixture as above, since both unnamed namespaces in one file are the same
// namespace.
TEST_F(TileActionsTest, ALiveTileRestartsAndReopensWithoutBoxes) {
  actions_->set_mode(kModeLive);
  DeviceNode* d = Named("Front Door");
  actions_->OpenDevice(d, -1);
  FakeTile& tile = grid_.tile(0);
  // Live playback must draw pictures, be watched and feed the meter before the restart is checked.
  ASSERT_TRUE(Eventually([&] { return tile.Pictures(0) > 0; }));
  EXPECT_TRUE(tile.watched()) << "a live stream is watched";
  EXPECT_GT(tile.Meter()->NewestMs(0), 0) << "the meter sees the frames";

  // Restart on the same session: pictures again, and the meter kept the
  // time of the last one before (the tile goes on counting from there).
  const int before = tile.Pictures(0);
  // Restarting on the open session keeps the meter's newest time above 0 and must draw more than
  // five further pictures.
  ASSERT_TRUE(actions_->RestartStream(0));
  EXPECT_TRUE(d->client()->GetStreamFlags() & STREAM_LIVE);
  EXPECT_GT(tile.Meter()->NewestMs(0), 0);
  EXPECT_TRUE(Eventually([&] { return tile.Pictures(0) > before + 5; }))
      << "no picture after the restart";

  // The tile's own reopen of a camera that refuses it: no box, the camera
  // stays in the tile, which is told why and tries again later.
  SimCameraFaults refuse;
  refuse.refuse_auth = true;
  // The fault is set only around this ReopenTile call and cleared right after, so the next reopen
  // finds the camera well.
  g_world->demo.Camera("Front Door")->SetFaults(refuse);
  actions_->ReopenTile(0, true);
  g_world->demo.Camera("Front Door")->SetFaults({});
  EXPECT_TRUE(shell_.connect_errors.empty());
  EXPECT_EQ(tile.Device(), d);
  // The refusal comes back as DEV_ERR_AUTH_FAILED through RetryLater, with no connect error shown
  // and the device left in the tile.
  EXPECT_EQ(tile.retry_code(), DEV_ERR_AUTH_FAILED);

  // Asked again (the camera is well): the stream is back, and watched.
  tile.events().Clear();
  // A second reopen waits for the stream (kTileWaitingStream), is watched again, and must post a
  // first-frame event.
  actions_->ReopenTile(0, true);
  EXPECT_EQ(tile.Device(), d);
  EXPECT_EQ(tile.status(), kTileWaitingStream);
  EXPECT_TRUE(tile.watched());
  EXPECT_TRUE(Eventually([&] { return tile.events().Saw(AV_EVENT_FIRST_FRAME); }))
      << "no picture after reopening";
}

}  // namespace
