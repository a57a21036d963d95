// The main window's device actions: opening a camera in a tile (connect,
// render sink, live start), closing and reopening tiles, the buttons acting
// on the selected tile (sound, snapshot, record, talkback, lenses, eye
// switch, pan-tilt, speeds), idle auto-close and closing everything.
//
// Plain C++ over the device nodes and the render sinks; the windows are
// reached through ITileGrid, ITile and IViewerShell. UI thread only: every
// call into a session blocks until the session answers.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "account/cloud_record.h"
#include "device/talkback.h"
#include "ui/core/day_playback.h"
#include "ui/core/tile_buttons.h"
#include "ui/core/tile_host.h"
#include "ui/core/tile_info.h"

class CCsPlayerFw;
class CP2pClient;
class DeviceNode;

// What a press of the record button did.
struct RecordChange {
  enum Kind { kNone, kStarted, kStopped, kFailed };
  Kind kind = kNone;
  std::string path;  // the file started, failed or completed ("" when unknown)
};

// What a talkback request came to.
enum class TalkResult { kStarted, kStopped, kNoSession, kNoMicrophone, kRefused };

class TileActions {
 public:
  TileActions(ITileGrid& grid, ITimeline& timeline, IViewerShell& shell);
  ~TileActions();  // stops talkback
  TileActions(const TileActions&) = delete;
  TileActions& operator=(const TileActions&) = delete;

  int mode() const { return mode_; }
  void set_mode(int mode) { mode_ = mode; }

  // Opens `device` in the tile at `index` (0..8), or in a free tile for -1.
  void OpenDevice(DeviceNode* device, int index);
  // Stops what the device shows in the current mode; resets `tile` when given.
  void CloseDevice(DeviceNode* device, ITile* tile);
  // A tile's double click on a closed session (a failure then says so in a
  // box and empties the tile), or the tile's own reopen after a broken
  // session or a stream without pictures (`automatic`: a failure leaves the
  // camera in the tile, which says why and tries again later).
  void ReopenTile(int index, bool automatic = false);
  // Stops and starts the live stream of the tile on its session (its
  // pictures stopped coming). False when there is no session to do it on.
  bool RestartStream(int index);
  // Idle auto-close: the 4G cameras' tiles close and say why.
  void CloseIdleDevices();
  // Refresh, sign-out and exit: every tile closes its session.
  void CloseAllDevices();
  // Leaving the current mode: every tile of the layout stops and is reset.
  void StopTilesOfLayout();
  // Going to fewer tiles: the tiles from slot `first` on stop and are reset.
  void StopTilesFrom(int first);
  // The picture size every streaming tile asks for: reduced with several tiles.
  void ApplyStreamLevel(int split);

  // Playback modes: loads the day of `time` (local midnight to midnight) of
  // tile 0's device into the timeline, which then starts playback.
  void PlaySdDay(int64_t time);
  void PlayCloudDay(int64_t time);
  // The timeline asks for playback at `t` (a settled drag, a key, a new day).
  void PlayAt(int64_t t) { playback_.PlayAt(t); }
  // Space on the timeline: false when nothing could be paused.
  bool TogglePause() { return playback_.TogglePause(); }
  // The days of a month on the camera's card that hold recordings (asks the
  // camera: its session must be open).
  std::vector<int> SdMonthDays(DeviceNode* device, int year, int month);
  // The recordings of the day shown.
  const std::vector<CloudRecord>& day() const { return day_; }

  // What the tile's information shows: measured by its meter, asked of
  // its session.
  TileInfoInputs InfoInputs(ITile* tile);
  // What the buttons show for the selected tile.
  viewer::TileButtonInputs ButtonInputs();
  // The eye switch's state for a device (live mode).
  void LensButtonState(DeviceNode* device, int* lens_count, int* zoom_stages, bool* zoom_read,
                       float* zoom_third);

  // Buttons acting on the selected tile (nothing without a device).
  void ToggleSound();
  // The snapshot file asked for, "" when none was (the file is written with
  // the next picture).
  std::string Snapshot();
  RecordChange ToggleRecord();
  // Seconds the tile's camera has been recording, -1 when it does not.
  int RecordingSeconds(ITile* tile);
  void CloseSelected();
  void SetSpeed(int speed);
  void TogglePip();
  void ExchangeLenses();
  // Talkback with the selected tile's camera on or off.
  TalkResult ToggleTalk();
  // Push to talk: on while a key is held (kStarted when it runs now).
  TalkResult BeginTalk();
  void EndTalk();
  void SwitchEyes();
  void PtzMove(int direction);  // 0 stops

  bool talkback_on() const { return talkback_.IsRunning(); }

 private:
  ITile* TileOf(DeviceNode* device) const;
  ITile* FindFreeTile() const;
  // Step one of opening: a connected, alive session with its capabilities.
  // 0, or the connect error (the caller resets the tile and says why).
  int Connect(DeviceNode* device, ITile* tile);
  // Steps five to seven of opening in tile `q`: connect, start, sound.
  // `quiet`: failures go to the tile (RetryLater) instead of a box.
  bool OpenInTile(DeviceNode* device, ITile* q, bool quiet);
  // The live start into the tile's windows: 0 or the start's error.
  // `new_stream`: the tile's meter starts afresh (not for a restart).
  int StartLive(DeviceNode* device, ITile* tile, bool new_stream = true);
  // After a live start: "Waiting ...", the watch, the sound.
  int StartSoundAndWatch(DeviceNode* device, ITile* tile);
  void StopTalk();
  // Stops the device's cloud player and empties the timeline.
  void StopCloud(DeviceNode* device);
  // Seconds since 1970 that media file names carry: now in live mode, the
  // playback position otherwise.
  int64_t MediaTime() const;
  bool TalkingTo(const CP2pClient* c) const {
    return talkback_.IsRunning() && talkback_.target()->client() == c;
  }

  ITileGrid& grid_;
  ITimeline& timeline_;
  IViewerShell& shell_;
  int mode_ = viewer::kModeLive;
  // Talkback: at most one session at a time.
  CTalkback talkback_;
  // The recordings this window started, by camera: file and start.
  struct Recording {
    std::string path;
    int64_t started_ms = 0;
  };
  std::map<const DeviceNode*, Recording> recordings_;
  // The day the timeline shows, and who plays it.
  std::vector<CloudRecord> day_;
  DayPlayback playback_;
};
