// The information a tile shows on demand: the camera, and what its stream
// measures (ui/core/tile_meter.h) and its session says. One line per fact,
// in the user's language; facts the camera does not have (battery, mobile
// network) are left out, and a stream that brought nothing says so.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "res/strings.h"
#include "ui/core/tile_meter.h"

struct TileInfoInputs {
  std::string name;      // the camera's name
  LensMeasure video;     // the tile's own window
  int64_t now_ms = 0;    // MonotonicMs
  int connection = -1;   // 0 direct, 1 relayed, -1 no session (playback from the cloud)
  int battery_kind = 0;  // DeviceCaps::battery_kind: 0 none, 1 sleeps when idle, 2 yes
  bool mobile = false;   // a 4G camera
};

struct TileInfoLine {
  std::string label;  // "" for the first line (the name)
  std::string value;
};

std::vector<TileInfoLine> TileInfoLines(UiLanguage lang, const TileInfoInputs& in);

// Slots whose information is shown, kept as a bit mask (bit i: slot i).
bool InfoShownInSlot(int mask, int slot);
int WithInfoInSlot(int mask, int slot, bool shown);
