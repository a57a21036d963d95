/*
 * Carries out the viewer's per-tile actions over the grid, timeline and shell interfaces given at
 * construction. These are opening, closing and reopening cameras, playing a day from SD card or
 * cloud, recording, snapshots, talkback, sound, PiP and lens controls. mode_ picks the path: live
 * and SD go through the device's P2P client, cloud through its cloud player. One playback state at
 * a time (day_, playback_ and the timeline's records) belongs to tile 0, and the stop paths clear
 * it together. recordings_ keeps the start of each device's recording for the on-screen counter.
 */
#include "ui/core/tile_actions.h"

#include <algorithm>
#include <ctime>

#include "account/quarn_server.h"
#include "app/config.h"
#include "app/startup.h"
#include "base/clock.h"
#include "base/local_time.h"
#include "base/log.h"
#include "cloud/cs_player.h"
#include "device/device_node.h"
#include "device/p2p_client.h"
#include "media/record/media_file_name.h"
#include "media/sink/av_render.h"
#include "media/sound/talk_capture.h"
#include "res/strings.h"
#include "ui/core/month_marks.h"
#include "ui/core/tile_layout.h"
#include "ui/core/tile_meter.h"
#include "ui/core/tile_status.h"

using namespace viewer;

namespace {

bool IsLiveOrSd(int mode) { return mode == kModeLive || mode == kModeSd; }

// Only a two-lens camera that reports its lenses linked is started on the main-lens path in
// StartLive.
bool HasLinkedLenses(const DeviceCaps& caps) {
  return caps.lens_count == 2 && caps.linked_lenses != 0;
}

// Local midnight of the day holding `t`.
int64_t LocalMidnight(int64_t t) {
  time_t tt = static_cast<time_t>(t);
  struct tm day {};
  localtime_r(&tt, &day);
  day.tm_hour = day.tm_min = day.tm_sec = 0;
  // -1 lets mktime decide daylight saving for that midnight itself, so a day on which clocks
  // change still maps to its own local midnight.
  day.tm_isdst = -1;
  return static_cast<int64_t>(mktime(&day));
}

// The cloud player of a device that has one already (never creates it).
CCsPlayerFw* PlayerOf(DeviceNode* d, int mode) {
  // Outside cloud mode this is null even for a device that has a player, so every cloud branch
  // below is skipped.
  return d && mode == kModeCloud ? d->GetCloudPlayer() : nullptr;
}

}  // namespace

TileActions::TileActions(ITileGrid& grid, ITimeline& timeline, IViewerShell& shell)
    : grid_(grid), timeline_(timeline), shell_(shell) {}

TileActions::~TileActions() { StopTalk(); }

int64_t TileActions::MediaTime() const {
  // Outside live mode a non-zero timeline cursor is the played position, so snapshots and
  // recordings taken during playback are named after the moment shown. A zero cursor falls back to
  // the wall clock.
  if (mode_ != kModeLive && timeline_.Cursor() != 0) return timeline_.Cursor();
  return static_cast<int64_t>(time(nullptr));
}

void TileActions::StopCloud(DeviceNode* device) {
  // The player is stopped only when its status shows activity; the shared day state is dropped
  // either way.
  if (CCsPlayerFw* player = PlayerOf(device, mode_); player && player->GetStatus() != 0)
    player->StopPlayer();
  timeline_.ClearRecords();
  playback_.Clear();
  day_.clear();
}

ITile* TileActions::TileOf(DeviceNode* device) const {
  if (!device) return nullptr;
  for (int i = 0; i < grid_.TileCount(); ++i)
    if (ITile* t = grid_.TileAt(i); t && t->Device() == device) return t;
  return nullptr;
}

ITile* TileActions::FindFreeTile() const {
  for (int i = 0; i < grid_.TileCount(); ++i)
    if (ITile* t = grid_.TileAt(i); t && !t->Device()) return t;
  return nullptr;
}

// Returns 0 on success, which is the result of the caps query, or an error code. A session that is
// connected but no longer alive is dropped first. An attempt already under way is awaited, and a
// fresh ConnectNow follows only when none was running or the wait failed. Flush runs before each
// blocking call so the tile shows "connecting" meanwhile.
int TileActions::Connect(DeviceNode* device, ITile* tile) {
  CP2pClient* client = device->GetP2pClient();
  if (client->IsConnected() && !client->IsAlive()) device->Disconnect();
  if (client->IsConnected()) return client->GetDeviceCaps();
  shell_.SetWaitCursor(true);
  int rc = -1;
  bool waited = false;
  if (device->IsConnecting()) {
    tile->SetStatus(kTileConnecting);
    shell_.Flush();
    rc = device->WaitUntilP2pConnectingFinished();
    waited = true;
  }
  if (!waited || rc != 0) {
    tile->SetStatus(kTileConnecting);
    shell_.Flush();
    rc = device->ConnectNow();
  }
  if (rc == 0) rc = client->GetDeviceCaps();
  shell_.SetWaitCursor(false);
  return rc;
}

// new_stream false keeps the meter's history across a restart.
int TileActions::StartLive(DeviceNode* device, ITile* tile, bool new_stream) {
  CP2pClient* client = device->GetP2pClient();
  tile->AttachDevice(device);
  LensView views[2];
  tile->GetRenderTarget(views);
  DeviceCaps caps;
  client->GetDeviceCaps(&caps);
  // The picture size first: a tile of several then never decodes a full
  // size key frame before the reduced stream comes.
  const bool reduced = grid_.TileCount() > 1 || device->record().device_type == "drsim";
  client->SetStreamLevel(reduced ? 1 : 0);
  std::shared_ptr<StreamMeter> meter = tile->Meter();
  if (meter && new_stream) meter->Reset();
  // The tile hears the sink's events in both cases: the first picture clears
  // "Waiting for the media stream ..." and errors become statuses. The meter
  // sees every frame, so the tile knows the age of its newest picture.
  if (HasLinkedLenses(caps)) {
    auto* sink = new MeteredSink(views, 2, tile->NotifyTarget(), meter);
    return client->StartMainLens(client->GetMainLens(0), sink);
  }
  auto* sink = new MeteredSink(views[0].window, tile->NotifyTarget(), meter);
  return client->StartSingleLens(sink);
}

int TileActions::StartSoundAndWatch(DeviceNode* device, ITile* tile) {
  CP2pClient* client = device->GetP2pClient();
  // The waiting status and the watch are set before sound starts, so the watch counts from the
  // moment streaming begins.
  tile->SetStatus(kTileWaitingStream);
  tile->WatchStream(true);
  return client->StartSoundStream(nullptr);
}

// An index below zero means no tile was chosen. The steps run in this order: offline check,
// already-open check, clearing the target tile, choosing a tile, then opening.
void TileActions::OpenDevice(DeviceNode* device, int index) {
  if (!device) return;
  const DeviceRecord record = device->record();
  // The offline refusal applies only to live and SD. It is skipped on a LAN-only setup or when the
  // config turns the check off.
  if (IsLiveOrSd(mode_) && !App().lan_only && ReadConfigInt(cfg::kDontCheckOnline) == 0 &&
      record.is_online == 0) {
    shell_.ShowMessage(IDS_DEVICE_OFFLINE);
    return;
  }
  ITile* p = TileOf(device);
  ITile* q = index >= 0 ? grid_.TileAt(index) : nullptr;
  CP2pClient* client = device->GetP2pClient();
  // A device already shown with a live session is not reconnected; choosing another tile only
  // swaps the two.
  if (p && IsLiveOrSd(mode_) && client->IsConnected()) {
    if (q && q != p) grid_.SwapTiles(p->Index(), q->Index());
    return;
  }
  if (p && mode_ == kModeCloud) {
    // The day already plays there; a second double click keeps it.
    CCsPlayerFw* player = device->GetCloudPlayer();
    if (!player || player->GetStatus() != 0) return;
  }
  // The target's current device is closed. Its tile is reset only when it holds another device,
  // since the same device is attached again below.
  if (q && q->Device()) {
    DeviceNode* shown = q->Device();
    CloseDevice(shown, shown != device ? q : nullptr);
  }
  // With no tile given, the first free tile is used, or else tile 0 after closing what it shows.
  // With no tiles at all, nothing opens.
  if (!q) {
    q = FindFreeTile();
    if (!q) {
      q = grid_.TileAt(0);
      if (!q) return;
      if (q->Device()) CloseDevice(q->Device(), q);
    }
  }
  // A device that moves to another tile leaves its old tile empty.
  if (p && p != q) p->ResetTile(true);

  if (mode_ == kModeCloud) {
    // Cloud recordings need no session: an offline camera still plays them.
    q->AttachDevice(device);
    PlayCloudDay(static_cast<int64_t>(time(nullptr)));
    shell_.UpdateButtons();
    return;
  }
  OpenInTile(device, q, false);
}

// quiet is true when the tile retries by itself. Returns true once SD playback, or live video plus
// sound, has started.
bool TileActions::OpenInTile(DeviceNode* device, ITile* q, bool quiet) {
  const DeviceRecord record = device->record();
  // Connect and start; a camera that takes the session but refuses the
  // stream gets kOpenDeviceAttempts tries, then the tile shows the error.
  int rc = 0;
  // A connect failure ends the loop at once. Only a failed live start disconnects and tries again,
  // so kOpenDeviceAttempts bounds the number of sessions opened.
  for (int attempt = 1; attempt <= kOpenDeviceAttempts; ++attempt) {
    rc = Connect(device, q);
    if (rc != 0) {
      if (quiet) {
        // The tile asked by itself: no box in the user's face; the tile
        // keeps the camera, says why and asks again later.
        q->RetryLater(rc);
      } else {
        q->SetStatus(kTileNone);
        q->ResetTile(true);
        shell_.ShowConnectError(rc);
      }
      shell_.UpdateButtons();
      return false;
    }
    // SD mode stops at the connection; PlaySdDay then fetches the day's list and sets up the
    // playback.
    if (mode_ == kModeSd) {
      q->AttachDevice(device);
      PlaySdDay(static_cast<int64_t>(time(nullptr)));
      shell_.UpdateButtons();
      return true;
    }
    rc = StartLive(device, q);
    if (rc == 0) break;
    LogPrint(LOG_ERROR, stderr, "CZorvixDlg::OpenDevice",
             "%s: live start failed (%d), attempt %d\n", record.uuid.c_str(), rc, attempt);
    device->Disconnect();
  }
  // Reached only after every attempt failed to start live.
  if (rc != 0) {
    if (quiet) {
      q->RetryLater(rc);
    } else {
      q->ResetTile(true);
      q->ShowResult(rc);
    }
    shell_.UpdateButtons();
    return false;
  }
  StartSoundAndWatch(device, q);
  shell_.UpdateLensButton(device);
  shell_.UpdateButtons();
  return true;
}

// A null tile keeps the tile and its picture as they are, for callers that reopen in place. Live
// keeps the session and stops only the running streams, and talkback if it belongs to this
// session. SD disconnects and drops the day. Cloud stops the player.
void TileActions::CloseDevice(DeviceNode* device, ITile* tile) {
  if (device) {
    CP2pClient* client = device->client();
    if (mode_ == kModeLive) {
      if (client && TalkingTo(client)) StopTalk();
      if (client) {
        const uint32_t f = client->GetStreamFlags();
        if (f & STREAM_SOUND) client->StopSoundStream();
        if (f & STREAM_LIVE) client->StopLiveStreams();
      }
    } else if (mode_ == kModeSd) {
      if (client && client->GetStreamFlags() != 0) {
        client->StopSdPlayback();
        if (client->IsConnected()) device->Disconnect();
      }
      timeline_.ClearRecords();
      playback_.Clear();
      day_.clear();
    } else {
      StopCloud(device);
    }
  }
  if (tile) tile->ResetTile(true);
}

// Both paths end in a new session, because the device is disconnected first. A manual reopen, or
// SD, goes through OpenDevice: it finds the device unconnected in the same tile and opens it
// there. An automatic live reopen calls OpenInTile quietly, so a failure schedules a retry instead
// of showing a box.
void TileActions::ReopenTile(int index, bool automatic) {
  if (!IsLiveOrSd(mode_)) return;
  ITile* t = grid_.TileAt(index);
  if (!t || !t->Device()) return;
  DeviceNode* device = t->Device();
  LogPrint(LOG_MILESTONE, stdout, "CZorvixDlg::ReopenTile", "%s, tile %d%s\n",
           device->record().uuid.c_str(), index, automatic ? " (by itself)" : "");
  CloseDevice(device, nullptr);
  device->Disconnect();
  shell_.UpdateButtons();
  if (!automatic) {
    OpenDevice(device, index);
    return;
  }
  // The tile keeps its camera (and its dimmed last picture) while the
  // session is opened again.
  if (mode_ == kModeLive) {
    OpenInTile(device, t, true);
  } else {
    OpenDevice(device, index);
  }
}

bool TileActions::RestartStream(int index) {
  if (mode_ != kModeLive) return false;
  ITile* t = grid_.TileAt(index);
  DeviceNode* device = t ? t->Device() : nullptr;
  CP2pClient* client = device ? device->client() : nullptr;
  if (!client || !client->IsConnected()) return false;
  LogPrint(LOG_MILESTONE, stdout, "CZorvixDlg::RestartStream", "%s, tile %d\n",
           device->record().uuid.c_str(), index);
  // Stop and start on the same session: a camera whose encoder stuck comes
  // back without the cost of a new session. The tile stays as it is.
  if (TalkingTo(client)) StopTalk();
  // Only streams that are running are stopped, going by the client's flags.
  const uint32_t f = client->GetStreamFlags();
  if (f & STREAM_SOUND) client->StopSoundStream();
  if (f & STREAM_LIVE) client->StopLiveStreams();
  t->ShowPip(false);
  // The meter keeps the newest picture's time: the tile goes on counting
  // the seconds without one.
  const int rc = StartLive(device, t, false);
  if (rc != 0) {
    LogPrint(LOG_ERROR, stderr, "CZorvixDlg::RestartStream", "%s: the start failed (%d)\n",
             device->record().uuid.c_str(), rc);
    shell_.UpdateButtons();
    return false;
  }
  // The watch goes on counting from the restart: no new "Waiting ..." text.
  client->StartSoundStream(nullptr);
  shell_.UpdateButtons();
  return true;
}

// Closes only devices whose type contains "sim" and that have some stream running. The tile keeps
// its device, its watch is turned off so the missing picture is not reported, and it shows the
// idle status.
void TileActions::CloseIdleDevices() {
  if (!IsLiveOrSd(mode_)) return;
  if (mode_ == kModeLive) StopTalk();
  for (int i = 0; i < grid_.TileCount(); ++i) {
    ITile* t = grid_.TileAt(i);
    DeviceNode* d = t ? t->Device() : nullptr;
    if (!d || !d->client() || d->client()->GetStreamFlags() == 0) continue;
    if (d->record().device_type.find("sim") == std::string::npos) continue;
    CloseDevice(d, nullptr);
    t->WatchStream(false);
    t->SetStatus(kTileIdleClosed);
  }
  shell_.UpdateButtons();
}

void TileActions::CloseAllDevices() {
  if (mode_ == kModeLive) StopTalk();
  // Goes up to kMaxTiles rather than TileCount, so tiles that the current layout does not show are
  // closed too. Live and SD disconnect only sessions with a running stream; cloud stops the
  // player.
  for (int i = 0; i < tiles::kMaxTiles; ++i) {
    ITile* t = grid_.TileAt(i);
    DeviceNode* d = t ? t->Device() : nullptr;
    if (!d) continue;
    if (IsLiveOrSd(mode_)) {
      if (d->client() && d->client()->GetStreamFlags() != 0) d->Disconnect();
    } else {
      StopCloud(d);
    }
    t->ResetTile(true);
  }
  // In SD mode the shared day is dropped; the cloud branch already did so for each device.
  if (mode_ == kModeSd) {
    timeline_.ClearRecords();
    playback_.Clear();
    day_.clear();
  }
  shell_.UpdateButtons();
}

// Stops every kind of stream on the shown tiles but leaves the sessions connected. The day state
// is cleared in every mode.
void TileActions::StopTilesOfLayout() {
  if (mode_ == kModeLive) StopTalk();
  for (int i = 0; i < grid_.TileCount(); ++i) {
    ITile* t = grid_.TileAt(i);
    DeviceNode* d = t ? t->Device() : nullptr;
    if (!d) continue;
    if (CP2pClient* c = d->client()) {
      const uint32_t f = c->GetStreamFlags();
      if (f & STREAM_SOUND) c->StopSoundStream();
      if (f & STREAM_LIVE) c->StopLiveStreams();
      if (f & STREAM_PLAYBACK) c->StopSdPlayback();
    }
    if (CCsPlayerFw* player = PlayerOf(d, mode_); player && player->GetStatus() != 0)
      player->StopPlayer();
    t->ResetTile(true);
  }
  timeline_.ClearRecords();
  playback_.Clear();
  day_.clear();
}

void TileActions::StopTilesFrom(int first) {
  // Covers tiles from `first` up to kMaxTiles, and a negative first starts at 0. Sessions stay
  // connected, and talkback stops only when it belongs to one of these sessions.
  for (int i = std::max(first, 0); i < tiles::kMaxTiles; ++i) {
    ITile* t = grid_.TileAt(i);
    DeviceNode* d = t ? t->Device() : nullptr;
    if (!d) continue;
    if (CP2pClient* c = d->client(); c && c->GetStreamFlags() != 0) {
      if (TalkingTo(c)) StopTalk();
      c->StopSoundStream();
      c->StopLiveStreams();
    }
    t->ResetTile(true);
  }
}

// split above one asks for the reduced level 1, and one tile for the full level 0, as StartLive
// does. Only tiles with a running stream are changed.
void TileActions::ApplyStreamLevel(int split) {
  for (int i = 0; i < grid_.TileCount(); ++i) {
    ITile* t = grid_.TileAt(i);
    DeviceNode* d = t ? t->Device() : nullptr;
    if (d && d->client() && d->client()->GetStreamFlags() != 0)
      d->client()->SetStreamLevel(split > 1 ? 1 : 0);
  }
}

// now_ms is monotonic, and the meter is read for lens 0. connection is 1 for a relayed session and
// 0 for a direct one. It and the battery fields keep their defaults when there is no connected
// session or in cloud mode.
TileInfoInputs TileActions::InfoInputs(ITile* tile) {
  TileInfoInputs in;
  DeviceNode* d = tile ? tile->Device() : nullptr;
  if (!d) return in;
  const int64_t now = MonotonicMs();
  in.name = d->record().name;
  in.now_ms = now;
  if (std::shared_ptr<StreamMeter> meter = tile->Meter()) in.video = meter->Measure(0, now);
  CP2pClient* c = d->client();
  if (c && c->IsConnected() && mode_ != kModeCloud) {
    in.connection = c->IsRelayed() ? 1 : 0;
    DeviceCaps caps;
    if (c->GetDeviceCaps(&caps) == 0) {
      in.battery_kind = caps.battery_kind;
      in.mobile = caps.is_4g != 0;
    }
  }
  return in;
}

TileButtonInputs TileActions::ButtonInputs() {
  TileButtonInputs in;
  ITile* t = grid_.SelectedTile();
  in.has_selected_tile = t != nullptr;
  DeviceNode* d = t ? t->Device() : nullptr;
  in.has_device = d != nullptr;
  in.mode = mode_;
  in.talkback_on = talkback_on();
  // Cloud status and speed are filled only in cloud mode with an existing player.
  if (CCsPlayerFw* player = PlayerOf(d, mode_)) {
    in.cloud_status = player->GetStatus();
    in.cloud_speed = player->GetSpeed();
  }
  if (!d || !d->client()) return in;
  CP2pClient* c = d->client();
  in.stream_flags = static_cast<int>(c->GetStreamFlags());
  if (c->IsConnected()) {
    DeviceCaps caps;
    if (c->GetDeviceCaps(&caps) == 0) {
      in.lens_count = caps.lens_count;
      in.pan_tilt = (caps.ptz_modes & 3) != PTZ_MODE_NONE;
      in.linked_lenses = caps.linked_lenses != 0;
      in.zoom_stages = caps.zoom.stage_count;
      in.ext_instructions = caps.ext_instructions;
    }
  }
  in.sd_rate = c->GetSdRate();
  return in;
}

// The defaults (one lens, no stages, zoom not read, zero) stay when there is no connected session
// or the caps query fails. Zoom is read only for one lens with two stages, and zoom_third takes
// the third reported value.
void TileActions::LensButtonState(DeviceNode* device, int* lens_count, int* zoom_stages,
                                  bool* zoom_read, float* zoom_third) {
  *lens_count = 1;
  *zoom_stages = 0;
  *zoom_read = false;
  *zoom_third = 0;
  CP2pClient* c = device ? device->client() : nullptr;
  if (!c || !c->IsConnected()) return;
  DeviceCaps caps;
  if (c->GetDeviceCaps(&caps) != 0) return;
  *lens_count = caps.lens_count;
  *zoom_stages = caps.zoom.stage_count;
  if (*lens_count != 1 || *zoom_stages != 2) return;
  float z[3] = {0, 0, 0};
  *zoom_read = c->GetZoom(z) == 0;
  *zoom_third = *zoom_read ? z[2] : 0.0f;
}

namespace {
// The device out-parameter is optional. Both results are null when no tile is selected or the
// selected tile is empty.
CP2pClient* SelectedClient(ITileGrid& grid, DeviceNode** device = nullptr) {
  ITile* t = grid.SelectedTile();
  DeviceNode* d = t ? t->Device() : nullptr;
  if (device) *device = d;
  return d ? d->client() : nullptr;
}
}  // namespace

void TileActions::ToggleSound() {
  DeviceNode* d = nullptr;
  CP2pClient* c = SelectedClient(grid_, &d);
  // In cloud mode the player's sound is toggled, even without a P2P client.
  if (CCsPlayerFw* player = PlayerOf(d, mode_)) {
    if (player->IsSoundOff())
      player->SoundOn();
    else
      player->SoundOff();
    return;
  }
  if (!c || !IsLiveOrSd(mode_)) return;
  if (c->IsSoundMuted())
    c->SetSoundOn();
  else
    c->SetSoundOff();
}

// Returns the file path on success and "" on failure or when there is nothing to capture. The name
// is built from MediaTime, so playback snapshots carry the played time.
std::string TileActions::Snapshot() {
  DeviceNode* d = nullptr;
  CP2pClient* c = SelectedClient(grid_, &d);
  if (!d) return {};
  const std::string path =
      MediaFileName(DataDir(), d->record().uuid, MediaTime(), kSnapshotExtension);
  if (CCsPlayerFw* player = PlayerOf(d, mode_))
    return player->Snapshot(path.c_str()) ? path : std::string();
  if (!c || !IsLiveOrSd(mode_)) return {};
  return c->RequestSnapshot(path.c_str()) ? path : std::string();
}

// A player or session with status or flags 0 is not playing, so nothing changes. kFailed still
// carries the intended path. A stop reports the path stored when recording began, or an empty path
// if it began without this button.
RecordChange TileActions::ToggleRecord() {
  DeviceNode* d = nullptr;
  CP2pClient* c = SelectedClient(grid_, &d);
  if (!d) return {};
  const std::string path =
      MediaFileName(DataDir(), d->record().uuid, MediaTime(), kRecordExtension);
  auto started = [&](bool ok) -> RecordChange {
    if (!ok) return {RecordChange::kFailed, path};
    // recordings_ is keyed by device pointer and holds one entry per device.
    recordings_[d] = {path, MonotonicMs()};
    return {RecordChange::kStarted, path};
  };
  auto stopped = [&]() -> RecordChange {
    RecordChange change{RecordChange::kStopped, {}};
    if (auto it = recordings_.find(d); it != recordings_.end()) {
      change.path = it->second.path;
      recordings_.erase(it);
    }
    return change;
  };
  if (CCsPlayerFw* player = PlayerOf(d, mode_)) {
    const int g = player->GetStatus();
    if (g == 0) return {};
    if (g & kCloudRecording) {
      player->StopRecord();
      return stopped();
    }
    return started(player->StartRecord(path.c_str()) == 0);
  }
  if (!c || !IsLiveOrSd(mode_)) return {};
  const uint32_t f = c->GetStreamFlags();
  if (f == 0) return {};
  if (f & STREAM_RECORDING) {
    c->RecordStop();
    return stopped();
  }
  return started(c->RecordStart(path.c_str()));
}

// Returns -1 when the tile's device is not recording; otherwise the whole seconds since the stored
// start. Example: a start at 10000 ms and now at 12500 ms gives 2. A recording found running with
// no entry starts counting now.
int TileActions::RecordingSeconds(ITile* tile) {
  DeviceNode* d = tile ? tile->Device() : nullptr;
  bool recording = false;
  if (CCsPlayerFw* player = PlayerOf(d, mode_)) {
    recording = (player->GetStatus() & kCloudRecording) != 0;
  } else if (d && d->client() && IsLiveOrSd(mode_)) {
    recording = (d->client()->GetStreamFlags() & STREAM_RECORDING) != 0;
  }
  auto it = recordings_.find(d);
  if (!recording) {
    // Ended without the button (a jump in playback, a closed session).
    if (it != recordings_.end()) recordings_.erase(it);
    return -1;
  }
  const int64_t now = MonotonicMs();
  if (it == recordings_.end()) it = recordings_.emplace(d, Recording{{}, now}).first;
  return static_cast<int>((now - it->second.started_ms) / 1000);
}

void TileActions::CloseSelected() {
  ITile* t = grid_.SelectedTile();
  if (!t || !t->Device()) return;
  CloseDevice(t->Device(), t);
  shell_.UpdateButtons();
}

// Cloud speed is set only while the player is active. SD rate is set only in SD mode with a
// running stream; live ignores the call.
void TileActions::SetSpeed(int speed) {
  DeviceNode* d = nullptr;
  CP2pClient* c = SelectedClient(grid_, &d);
  if (CCsPlayerFw* player = PlayerOf(d, mode_)) {
    if (player->GetStatus() != 0) player->SetSpeed(speed);
    return;
  }
  if (c && mode_ == kModeSd && c->GetStreamFlags() != 0) c->SetSdRate(speed);
}

void TileActions::TogglePip() {
  ITile* t = grid_.SelectedTile();
  CP2pClient* c = SelectedClient(grid_);
  // c comes from the selected tile, so t is non-null whenever c is.
  if (!c) return;
  if (c->GetStreamFlags() & STREAM_PIP) {
    c->StopPip();
    t->ShowPip(false);
  } else if (c->StartPip() == 0) {
    t->ShowPip(true);
  }
}

void TileActions::ExchangeLenses() {
  DeviceNode* d = nullptr;
  CP2pClient* c = SelectedClient(grid_, &d);
  // Cloud always swaps. Live swaps only while picture-in-picture runs, and SD never does.
  if (CCsPlayerFw* player = PlayerOf(d, mode_)) {
    player->SwapLenses();
    return;
  }
  if (c && mode_ == kModeLive && (c->GetStreamFlags() & STREAM_PIP)) c->SwapLens();
}

TalkResult TileActions::ToggleTalk() {
  CP2pClient* c = SelectedClient(grid_);
  if (!c) return TalkResult::kNoSession;
  if (TalkingTo(c)) {
    StopTalk();
    shell_.UpdateButtons();
    return TalkResult::kStopped;
  }
  return BeginTalk();
}

// Returns kStarted without restarting when this session already talks.
TalkResult TileActions::BeginTalk() {
  CP2pClient* c = SelectedClient(grid_);
  if (!c || !c->IsConnected()) return TalkResult::kNoSession;
  if (TalkingTo(c)) return TalkResult::kStarted;
  StopTalk();  // talkback belongs to one session at a time
  // -1: no capture device could be opened (the other causes of -1, a
  // running talkback and a target already set, were ruled out above);
  // anything else is the camera's refusal.
  const int rc = talkback_.Start(c);  // also turns the camera's own sound off
  shell_.UpdateButtons();
  if (rc == 0) return TalkResult::kStarted;
  return rc == -1 ? TalkResult::kNoMicrophone : TalkResult::kRefused;
}

void TileActions::EndTalk() {
  if (!talkback_.IsRunning()) return;
  StopTalk();
  shell_.UpdateButtons();
}

// Also runs from the destructor, so capture stops when TileActions goes away.
void TileActions::StopTalk() { talkback_.Stop(); }

void TileActions::SwitchEyes() {
  CP2pClient* c = SelectedClient(grid_);
  if (!c) return;
  float z[3] = {0, 0, 0};
  // A failed zoom read starts from a third value of 0; NextEyeZoom then gives the whole next
  // setting.
  if (c->GetZoom(z) != 0) z[2] = 0;
  float next[3];
  NextEyeZoom(z[2], next);
  c->SetZoom(next);
}

void TileActions::PtzMove(int direction) {
  CP2pClient* c = SelectedClient(grid_);
  if (c) c->PtzMove(static_cast<uint8_t>(direction));
}

// ---------------------------------------------------------------------------
// Playing a day.

void TileActions::PlaySdDay(int64_t time_of_day) {
  // Always plays tile 0's device. It connects first, and a camera without an SD card leaves the
  // tile empty.
  ITile* tile = grid_.TileAt(0);
  DeviceNode* device = tile ? tile->Device() : nullptr;
  if (!device) return;
  const int rc = Connect(device, tile);
  if (rc != 0) {
    tile->SetStatus(kTileNone);
    tile->ResetTile(true);
    shell_.ShowConnectError(rc);
    return;
  }
  CP2pClient* client = device->GetP2pClient();
  DeviceCaps caps;
  client->GetDeviceCaps(&caps);
  if (caps.sd_present == 0) {
    // Nothing to play: the tile goes back to empty rather than holding a
    // camera it shows nothing of.
    tile->ResetTile(true);
    shell_.ShowText(LoadText(IDS_NO_SD_CARD));
    return;
  }
  const int64_t midnight = LocalMidnight(time_of_day);
  shell_.SetWaitCursor(true);
  tile->SetStatus(kTileFetchingPlaylist);
  shell_.Flush();
  // Asks for midnight plus 86400 seconds; a failed list is treated as an empty day.
  if (client->GetSdRecordList(midnight, 86400, &day_) < 0) day_.clear();
  shell_.SetWaitCursor(false);
  LogPrint(LOG_MILESTONE, stdout, "CZorvixDlg::PlaySdDay", "%s: %zu recording(s) on %s\n",
           device->record().uuid.c_str(), day_.size(), LocalTimeText(midnight).c_str());
  tile->SetStatus(day_.empty() ? kTileNoPlaybackList : kTileNone);
  LensView views[2];
  tile->GetRenderTarget(views);
  playback_.SetLensViews(views, tile->NotifyTarget(), tile->Meter());
  playback_.SetEventTarget(timeline_.EventTarget());
  playback_.SetPlayers(client, nullptr, day_);
  // The timeline gets the address of day_, so it shows this list.
  timeline_.SetRecords(&day_, midnight);
}

void TileActions::PlayCloudDay(int64_t time_of_day) {
  ITile* tile = grid_.TileAt(0);
  DeviceNode* device = tile ? tile->Device() : nullptr;
  CCsPlayerFw* player = device ? device->GetCloudPlayer() : nullptr;
  if (!player || !device->account()) return;
  // A player already running is stopped before the new day is listed.
  if (player->GetStatus() != 0) {
    player->StopPlayer();
    tile->ResetTile(false);
  }
  timeline_.ClearRecords();
  playback_.Clear();
  const int64_t midnight = LocalMidnight(time_of_day);
  shell_.SetWaitCursor(true);
  tile->SetStatus(kTileFetchingPlaylist);
  shell_.Flush();
  const DeviceRecord record = device->record();
  // The cloud query uses an inclusive end, midnight + 86399, for the same full day.
  const int rc = device->account()->GetVideoRecord(record.id, midnight, midnight + 86399, &day_);
  shell_.SetWaitCursor(false);
  if (rc != 0) {
    LogPrint(LOG_ERROR, stderr, "CZorvixDlg::PlayCloudDay", "%s: the record list failed (%d)\n",
             record.uuid.c_str(), rc);
    day_.clear();
    tile->SetStatus(kTileNone);
    return;
  }
  LogPrint(LOG_MILESTONE, stdout, "CZorvixDlg::PlayCloudDay", "%s: %zu recording(s) on %s\n",
           record.uuid.c_str(), day_.size(), LocalTimeText(midnight).c_str());
  LensView views[2];
  tile->GetRenderTarget(views);
  playback_.SetLensViews(views, tile->NotifyTarget(), tile->Meter());
  playback_.SetEventTarget(timeline_.EventTarget());
  playback_.SetPlayers(nullptr, player, day_);
  // With recordings the status stays until the first picture: the first
  // files are still on their way.
  tile->SetStatus(day_.empty() ? kTileNoPlaybackList : kTileFetchingPlaylist);
  timeline_.SetRecords(&day_, midnight);
}

std::vector<int> TileActions::SdMonthDays(DeviceNode* device, int year, int month) {
  CP2pClient* c = device ? device->client() : nullptr;
  int64_t from = 0, to = 0;
  // Empty when there is no connected session or MonthSpan rejects the month. The query covers to -
  // from seconds starting at from, and the result is reduced to the days that have recordings.
  if (!c || !c->IsConnected() || !MonthSpan(year, month, &from, &to)) return {};
  std::vector<CloudRecord> month_list;
  if (c->GetSdRecordList(from, to - from, &month_list) < 0) return {};
  return DaysWithRecords(month_list, year, month);
}
