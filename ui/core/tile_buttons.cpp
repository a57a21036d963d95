/*
 * Turns the state of the selected tile into a list of button changes (enable, show or check) for
 * the window to apply, and builds each button's tooltip. DecideTileButtons first enables or
 * disables the per-tile buttons as one group, depending on whether the tile has a device. It then
 * adds the changes for the current mode: live, SD card or cloud. Tooltips join a loaded string
 * with a key hint. The eye button has its own show and check decision and its own next zoom
 * values.
 */
#include "ui/core/tile_buttons.h"

#include "device/device_caps.h"
#include "res/strings.h"

namespace viewer {

namespace {

// The buttons that DecideTileButtons enables or disables together; whether the tile has a device
// decides all eight at once.
constexpr int kTileButtons[] = {kBtnAudio,      kBtnSnapshot, kBtnRecord, kBtnTalk,
                                kBtnCloseVideo, kBtnSpeed0,   kBtnSpeed1, kBtnSpeed2};

void Add(std::vector<ButtonChange>& out, int id, ButtonChange::Op op, bool on) {
  out.push_back({id, op, on});
}

void CheckSpeed(std::vector<ButtonChange>& out, int speed) {
  Add(out, kBtnSpeed0, ButtonChange::kCheck, speed == 0);
  Add(out, kBtnSpeed1, ButtonChange::kCheck, speed == 1);
  Add(out, kBtnSpeed2, ButtonChange::kCheck, speed == 2);
}

void HideLensButtons(std::vector<ButtonChange>& out) {
  Add(out, kBtnEyes, ButtonChange::kShow, false);
  Add(out, kBtnPip, ButtonChange::kShow, false);
  Add(out, kBtnExchange, ButtonChange::kShow, false);
}

}  // namespace

// Returns 0 for ids that have no tooltip, and ButtonTip then returns an empty string.
int ButtonTipId(int id) {
  switch (id) {
    case kBtnConfigDir:
      return IDS_TIP_CONFIG_DIR;
    case kBtnRefresh:
      return IDS_TIP_DEVICE_LIST;
    case kBtnSplit:
      return IDS_TIP_LAYOUT;
    case kBtnClose:
      return IDS_TIP_CLOSE;
    case kBtnMaximize:
      return IDS_TIP_MAXIMIZE;
    case kBtnMinimize:
      return IDS_TIP_MINIMIZE;
    case kBtnSignOut:
      return IDS_TIP_LOGON;
    case kBtnLive:
      return IDS_TIP_LIVE;
    case kBtnSd:
      return IDS_TIP_SD_PLAYBACK;
    case kBtnCloud:
      return IDS_TIP_CLOUD_PLAYBACK;
    case kBtnDate:
      return IDS_TIP_SELECT_DATE;
    case kBtnDataDir:
      return IDS_TIP_DATA_DIR;
    case kBtnSettings:
      return IDS_TIP_SETTINGS;
    case kBtnPad:
      return IDS_PAN_TILT_PAD;
    case kBtnAudio:
      return IDS_TIP_AUDIO;
    case kBtnSnapshot:
      return IDS_TIP_SNAPSHOT;
    case kBtnRecord:
      return IDS_TIP_RECORD;
    case kBtnCloseVideo:
      return IDS_TIP_CLOSE_VIDEO;
    case kBtnSpeed0:
      return IDS_TIP_SPEED_1;
    case kBtnSpeed1:
      return IDS_TIP_SPEED_2;
    case kBtnSpeed2:
      return IDS_TIP_SPEED_4;
    case kBtnPip:
      return IDS_TIP_PIP;
    case kBtnExchange:
      return IDS_TIP_EXCHANGE;
    case kBtnTalk:
      return IDS_TIP_TALKBACK;
    case kBtnEyes:
      return IDS_TIP_SWITCH_EYES;
    default:
      return 0;
  }
}

std::string ButtonKeyHint(UiLanguage lang, int id) {
  switch (id) {
    case kBtnAudio:
      return "M";
    case kBtnSnapshot:
      return "S";
    case kBtnRecord:
      return "R";
    // The first "%s" of the hold format becomes "T", so a format "Hold %s" would give "Hold T"; a
    // format without "%s" is returned unchanged.
    case kBtnTalk: {
      std::string hold = LoadTextIn(lang, IDS_KEY_HOLD_FMT);
      const size_t at = hold.find("%s");
      return at == std::string::npos ? hold : hold.replace(at, 2, "T");
    }
    case kBtnPad:
      return LoadTextIn(lang, IDS_KEY_ARROWS);
    case kBtnSplit:
      return "L";
    default:
      return {};
  }
}

// A key hint is added in parentheses when there is one, e.g. the record tip followed by " (R)".
std::string ButtonTip(UiLanguage lang, int id) {
  const int tip = ButtonTipId(id);
  if (tip == 0) return {};
  std::string text = LoadTextIn(lang, tip);
  const std::string key = ButtonKeyHint(lang, id);
  if (!key.empty()) text += " (" + key + ")";
  return text;
}

std::vector<ButtonChange> DecideTileButtons(const TileButtonInputs& in) {
  std::vector<ButtonChange> out;
  // With no tile selected, no change is returned at all, so every button keeps its current state.
  if (!in.has_selected_tile) return out;
  // A tile without a device disables the tile buttons and the pad and hides the lens buttons,
  // whatever the mode.
  if (!in.has_device) {
    for (int id : kTileButtons) Add(out, id, ButtonChange::kEnable, false);
    HideLensButtons(out);
    Add(out, kBtnPad, ButtonChange::kEnable, false);
    return out;
  }
  for (int id : kTileButtons) Add(out, id, ButtonChange::kEnable, true);
  const int f = in.stream_flags;
  switch (in.mode) {
    case kModeLive: {
      // Only a camera that can move gets a pad to press.
      Add(out, kBtnPad, ButtonChange::kEnable, f != 0 && in.pan_tilt);
      // PiP and exchange are shown only for several linked lenses; exchange is enabled only while
      // the STREAM_PIP flag is set.
      if (in.lens_count > 1 && in.linked_lenses) {
        Add(out, kBtnPip, ButtonChange::kShow, true);
        Add(out, kBtnExchange, ButtonChange::kShow, true);
        Add(out, kBtnPip, ButtonChange::kCheck, (f & STREAM_PIP) != 0);
        Add(out, kBtnExchange, ButtonChange::kEnable, (f & STREAM_PIP) != 0);
      } else {
        Add(out, kBtnPip, ButtonChange::kShow, false);
        Add(out, kBtnExchange, ButtonChange::kShow, false);
      }
      // Shown for exactly one lens with two zoom stages, the same test DecideLensButton uses.
      Add(out, kBtnEyes, ButtonChange::kShow, in.lens_count == 1 && in.zoom_stages == 2);
      Add(out, kBtnTalk, ButtonChange::kCheck, in.talkback_on);
      // Checked when the stream is not audible, so a checked audio button means muted; cloud mode
      // does the same with kCloudSound.
      Add(out, kBtnAudio, ButtonChange::kCheck, (f & STREAM_AUDIBLE) == 0);
      Add(out, kBtnRecord, ButtonChange::kCheck, (f & STREAM_RECORDING) != 0);
      break;
    }
    case kModeSd: {
      // Without EXT_PBRATE the three speed buttons are hidden, even though they were enabled
      // above.
      if (in.ext_instructions & EXT_PBRATE) {
        CheckSpeed(out, in.sd_rate);
      } else {
        Add(out, kBtnSpeed0, ButtonChange::kShow, false);
        Add(out, kBtnSpeed1, ButtonChange::kShow, false);
        Add(out, kBtnSpeed2, ButtonChange::kShow, false);
      }
      HideLensButtons(out);
      Add(out, kBtnAudio, ButtonChange::kCheck, (f & STREAM_AUDIBLE) == 0);
      Add(out, kBtnRecord, ButtonChange::kCheck, (f & STREAM_RECORDING) != 0);
      break;
    }
    // Cloud playback reads its sound and recording state from cloud_status, not from the stream
    // flags, and leaves the pad unchanged.
    case kModeCloud: {
      Add(out, kBtnAudio, ButtonChange::kCheck, (in.cloud_status & kCloudSound) == 0);
      Add(out, kBtnRecord, ButtonChange::kCheck, (in.cloud_status & kCloudRecording) != 0);
      CheckSpeed(out, in.cloud_speed);
      HideLensButtons(out);
      break;
    }
    default:
      break;
  }
  return out;
}

std::vector<ButtonChange> DecideLensButton(int lens_count, int zoom_stages, bool zoom_read,
                                           float zoom_third) {
  std::vector<ButtonChange> out;
  if (lens_count != 1 || zoom_stages != 2) return out;
  Add(out, kBtnEyes, ButtonChange::kShow, true);
  // Checked only when the zoom was read and its third value is above 0.9; an unread zoom leaves
  // the button unchecked.
  Add(out, kBtnEyes, ButtonChange::kCheck, zoom_read && zoom_third > 0.9f);
  return out;
}

// Only the third value toggles: above 0.9 it becomes 0, otherwise 1, so each press flips it. The
// first two values are always -1.
void NextEyeZoom(float current_third, float out[3]) {
  out[0] = -1.0f;
  out[1] = -1.0f;
  out[2] = current_third > 0.9f ? 0.0f : 1.0f;
}

}  // namespace viewer
