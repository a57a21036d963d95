// The main window's buttons and what they show for the selected tile, five
// times a second and after every action: which are enabled, shown and
// checked, decided from the tile's device, the viewing mode and the session's
// stream flags.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "device/stream_flags.h"
#include "res/strings.h"

namespace viewer {

// Viewing modes.
enum Mode : int { kModeLive = 0, kModeCloud = 1, kModeSd = 2 };

// Skin button ids of the main window.
enum ButtonId : int {
  kBtnConfigDir = 1000,
  kBtnRefresh = 1001,
  kBtnSplit = 1002,
  kBtnClose = 1003,
  kBtnMaximize = 1004,
  kBtnMinimize = 1005,
  kBtnSignOut = 1006,
  kBtnLive = 1007,
  kBtnSd = 1008,
  kBtnCloud = 1009,
  kBtnDate = 1010,
  kBtnDataDir = 1011,
  kBtnSettings = 1012,
  kBtnPadPictures = 1100,
  kBtnPad = 1101,
  kBtnAudio = 1103,
  kBtnSnapshot = 1104,
  kBtnRecord = 1105,
  kBtnCloseVideo = 1106,
  kBtnSpeed0 = 1107,
  kBtnSpeed1 = 1108,
  kBtnSpeed2 = 1109,
  kBtnPip = 1110,
  kBtnExchange = 1111,
  kBtnTalk = 1112,
  kBtnEyes = 1113,
};

// Menu commands.
enum Command : int {
  kCmdAbout = 32772,
  kCmdSplit1 = 32773,
  kCmdSplit2 = 32774,
  kCmdSignOut = 32775,
  kCmdIdleTime = 32776,
  kCmdListView = 32786,
  kCmdTreeView = 32787,
};

// Cloud player status bits.
enum CloudStatus : int { kCloudSound = 0x2, kCloudRecording = 0x4 };

// The tooltip text id of a button, 0 for none.
int ButtonTipId(int button_id);
// The key that does a button's work ("" for none), in the user's language.
std::string ButtonKeyHint(UiLanguage lang, int button_id);
// The tooltip: the text and, in brackets, the key ("Snapshot (S)").
std::string ButtonTip(UiLanguage lang, int button_id);

struct TileButtonInputs {
  bool has_selected_tile = false;
  bool has_device = false;
  int mode = kModeLive;
  int stream_flags = 0;
  int lens_count = 1;
  bool pan_tilt = false;  // the camera's first lens can pan and tilt
  bool linked_lenses = true;
  int zoom_stages = 0;
  bool talkback_on = false;
  uint32_t ext_instructions = 0;
  int sd_rate = 0;
  int cloud_status = 0;
  int cloud_speed = 0;
};

// One change of a button; the window applies them in order.
struct ButtonChange {
  enum Op { kEnable, kShow, kCheck };
  int id;
  Op op;
  bool on;
  bool operator==(const ButtonChange&) const = default;
};

std::vector<ButtonChange> DecideTileButtons(const TileButtonInputs& in);

// The eye-switch button for a device (live mode, after opening and on
// selection): shown for one lens with two zoom stages, checked when the third
// zoom number is above 0.9. Empty when it does not apply.
std::vector<ButtonChange> DecideLensButton(int lens_count, int zoom_stages, bool zoom_read,
                                           float zoom_third);

// The zoom numbers the eye switch sends: the first two -1, the third 0 when
// the camera reads above 0.9, else 1.
void NextEyeZoom(float current_third, float out[3]);

}  // namespace viewer
