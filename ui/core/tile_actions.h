// The main window's device actions: opening a camera in a tile (connect,
// render sink, live start), closing and reopening tiles, the buttons acting
// on the selected tile (sound, snapshot, record, talkback, lenses, eye
// switch, pan-tilt, speeds), idle auto-close and closing everything.
//
// Plain C++ over the device nodes and the render sinks; the windows are
// reached through ITileGrid, ITile and IViewerShell. UI thread only: every
// call into a session blocks until the session answers.
#pragma once

#include <memory>
#include <string>

#include "device/talkback.h"
#include "ui/core/tile_buttons.h"
#include "ui/core/tile_host.h"

class CP2pClient;
class DeviceNode;

class TileActions {
 public:
  TileActions(ITileGrid& grid, IViewerShell& shell);
  ~TileActions();  // stops talkback
  TileActions(const TileActions&) = delete;
  TileActions& operator=(const TileActions&) = delete;

  int mode() const { return mode_; }
  void set_mode(int mode) { mode_ = mode; }

  // Opens `device` in the tile at `index` (0..8), or in a free tile for -1.
  void OpenDevice(DeviceNode* device, int index);
  // Stops what the device shows in the current mode; resets `tile` when given.
  void CloseDevice(DeviceNode* device, ITile* tile);
  // A tile's double click on a closed session and its reconnect countdown.
  void ReopenTile(int index);
  // Idle auto-close: the 4G cameras' tiles close and say why.
  void CloseIdleDevices();
  // Refresh, sign-out and exit: every tile closes its session.
  void CloseAllDevices();
  // Leaving the current mode: every tile of the layout stops and is reset.
  void StopTilesOfLayout();
  // Going to one tile: the tiles after the first stop and are reset.
  void StopTilesAfterFirst();
  // The picture size every streaming tile asks for: reduced with several tiles.
  void ApplyStreamLevel(int split);

  // What the buttons show for the selected tile.
  viewer::TileButtonInputs ButtonInputs();
  // The eye switch's state for a device (live mode).
  void LensButtonState(DeviceNode* device, int* lens_count, int* zoom_stages, bool* zoom_read,
                       float* zoom_third);

  // Buttons acting on the selected tile (nothing without a device).
  void ToggleSound();
  // The snapshot or recording file, "" when none was started.
  std::string Snapshot();
  std::string ToggleRecord();
  void CloseSelected();
  void SetSpeed(int speed);
  void TogglePip();
  void ExchangeLenses();
  // False when talkback could not start (no capture device, or no session).
  bool ToggleTalk();
  void SwitchEyes();
  void PtzMove(int direction);  // 0 stops

  bool talkback_on() const { return talkback_.IsRunning(); }

 private:
  ITile* TileOf(DeviceNode* device) const;
  ITile* FindFreeTile() const;
  // Step one of opening: a connected, alive session with its capabilities.
  // 0, or the connect error (the caller resets the tile and says why).
  int Connect(DeviceNode* device, ITile* tile);
  // The live start into the tile's windows: 0 or the start's error.
  int StartLive(DeviceNode* device, ITile* tile);
  void StopTalk();
  bool TalkingTo(const CP2pClient* c) const {
    return talkback_.IsRunning() && talkback_.target()->client() == c;
  }

  ITileGrid& grid_;
  IViewerShell& shell_;
  int mode_ = viewer::kModeLive;
  // Talkback: at most one session at a time.
  CTalkback talkback_;
};
