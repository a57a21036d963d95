// What the device actions need from the windows: a tile (the video window of
// one lens pair), the grid of tiles, the playback timeline and the main
// window's shell. The Qt widgets implement them; tests use small stand-ins.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "account/cloud_record.h"
#include "media/sink/av_event_target.h"
#include "media/sink/lens_view.h"

class DeviceNode;
class StreamMeter;

class ITile {
 public:
  virtual ~ITile() = default;
  virtual int Index() const = 0;  // the tile's slot in the grid
  virtual DeviceNode* Device() const = 0;
  virtual void AttachDevice(DeviceNode* device) = 0;
  // Status 0, device cleared when asked, countdown stopped, PiP hidden.
  virtual void ResetTile(bool clear_device) = 0;
  virtual void SetStatus(int status) = 0;
  // The status of a session's result code, with the code where it shows one.
  virtual void ShowResult(int code) = 0;
  // The tile window (view 0) and the picture-in-picture window (view 1); 2.
  virtual int GetRenderTarget(LensView views[2]) = 0;
  virtual void ShowPip(bool show) = 0;
  // Where the render sink posts the tile's events.
  virtual AvEventTargetPtr NotifyTarget() = 0;
  // What the tile's render sink measures of the stream it shows.
  virtual std::shared_ptr<StreamMeter> Meter() = 0;
  // A live stream was started into the tile (true), or stopped on purpose
  // (false): the tile watches its pictures while one runs.
  virtual void WatchStream(bool on) = 0;
  // An opening the tile asked for by itself failed with `code`: the tile
  // keeps its camera, says why, and asks again later.
  virtual void RetryLater(int code) = 0;
};

class ITileGrid {
 public:
  virtual ~ITileGrid() = default;
  virtual int TileCount() const = 0;          // of the current layout
  virtual ITile* TileAt(int slot) const = 0;  // null outside 0..8
  virtual ITile* SelectedTile() const = 0;    // null when none
  virtual void SwapTiles(int a, int b) = 0;
};

// The timeline of the playback modes.
class ITimeline {
 public:
  virtual ~ITimeline() = default;
  // Shows a day's recordings (`list` is not owned and stays valid until the
  // next call) and puts `t`, or the recording nearest after it, under the
  // marker; with recordings it then asks for playback there.
  virtual void SetRecords(const std::vector<CloudRecord>* list, int64_t t) = 0;
  virtual void ClearRecords() = 0;
  // The time under the marker: the playback position.
  virtual int64_t Cursor() const = 0;
  // Where a playback sink posts its position events.
  virtual AvEventTargetPtr EventTarget() = 0;
};

class IViewerShell {
 public:
  virtual ~IViewerShell() = default;
  // An information box with a text id (caption "Information").
  virtual void ShowMessage(int text_id) = 0;
  // A message box with the default caption and an OK button.
  virtual void ShowText(const std::string& text) = 0;
  // The error box of a failed connect.
  virtual void ShowConnectError(int code) = 0;
  virtual void SetWaitCursor(bool on) = 0;
  // Something in the tiles changed: refresh the buttons.
  virtual void UpdateButtons() = 0;
  virtual void UpdateLensButton(DeviceNode* device) = 0;
  // Called while a connect is awaited, so the tile's "Connecting ..." shows.
  virtual void Flush() = 0;
};
