// The program's own texts in two languages with the same ids (102 to 144),
// its two pop-up menus and the texts of its dialogs. Everything is UTF-8.
//
// The language is the user's interface language: Chinese when the first of
// LANGUAGE, LC_ALL, LC_MESSAGES and LANG that is set (and not empty) starts
// with "zh", else English.
#pragma once

#include <string>
#include <string_view>
#include <vector>

enum class UiLanguage { English, Chinese };

// Text ids, named after what they say.
enum TextId : int {
  IDS_CONNECTING = 102,
  IDS_CONNECT_FAILED = 103,
  IDS_CONNECTION_BROKEN = 104,
  IDS_ERROR = 105,
  IDS_WAITING_STREAM = 106,
  IDS_FETCHING_PLAYLIST = 107,
  IDS_NO_DATA = 108,
  IDS_IDLE_DISCONNECTED = 109,
  IDS_DEVICE_OFFLINE = 110,
  IDS_AUTH_FAILED = 111,
  IDS_MAX_CONNECTIONS = 112,
  IDS_CONNECT_TIMEOUT = 113,
  IDS_SESSION_TIMEOUT = 114,
  IDS_NO_PLAYLIST = 115,
  IDS_TITLE_LUMIVALE = 116,
  IDS_TITLE_ZORVIX = 117,
  IDS_TRY_LATER_FMT = 118,  // "%d": the seconds
  IDS_TIP_PIP = 119,
  IDS_TIP_EXCHANGE = 120,
  IDS_TIP_SNAPSHOT = 121,
  IDS_TIP_RECORD = 122,
  IDS_TIP_AUDIO = 123,
  IDS_TIP_CLOSE_VIDEO = 124,
  IDS_TIP_TALKBACK = 125,
  IDS_TIP_SPLIT = 126,
  IDS_TIP_DEVICE_LIST = 127,
  IDS_TIP_LIVE = 128,
  IDS_TIP_SD_PLAYBACK = 129,
  IDS_TIP_CLOUD_PLAYBACK = 130,
  IDS_TIP_LOGON = 131,
  IDS_TIP_SELECT_DATE = 132,
  IDS_CUE_ACCOUNT = 133,
  IDS_CUE_PASSWORD = 134,
  IDS_INVALID_LOGIN = 135,
  IDS_CANNOT_CONNECT_SERVER = 136,
  IDS_INFORMATION = 138,
  IDS_TIP_SWITCH_EYES = 139,
  IDS_ADD_GROUP = 140,
  IDS_CHANGE_GROUP_NAME = 141,
  IDS_GROUP_NAME_PROMPT = 142,
  IDS_NO_PLAYBACK_LIST = 143,
  IDS_CLOUD_DOWNLOAD_PROBLEM = 144,
  IDS_NO_SD_CARD = 145,
  // The group tree and the camera filter.
  IDS_OPEN_IN_TILES = 160,
  IDS_FILTER_CUE = 161,
  IDS_GROUPS_NOT_SAVED_FMT = 162,  // "%s": the reason
  // Honest tiles, notes, menus, the tile information, names for the keyboard.
  IDS_NO_VIDEO_FOR_FMT = 163,  // "%d": the seconds
  IDS_NO_VIDEO_FROM_CAMERA = 164,
  IDS_NOTE_SNAPSHOT_FMT = 165,  // "%s": the file name
  IDS_NOTE_RECORDING_FMT = 166,
  IDS_NOTE_RECORDED_FMT = 167,
  IDS_OPEN_FOLDER = 168,
  IDS_NO_MICROPHONE = 169,
  IDS_NO_FILE_MANAGER_FMT = 170,
  IDS_SNAPSHOT_FAILED = 171,
  IDS_RECORD_FAILED = 172,
  IDS_TALK_FAILED = 173,
  IDS_MENU_INFORMATION = 174,
  IDS_MENU_FULL_SCREEN = 175,
  IDS_MENU_OPEN = 176,
  IDS_MENU_OPEN_IN_TILE_FMT = 177,
  IDS_MENU_COPY_UUID = 178,
  IDS_MENU_REFRESH_THUMBNAIL = 179,
  IDS_INFO_RESOLUTION = 180,
  IDS_INFO_CODEC = 181,
  IDS_INFO_FRAME_RATE = 182,
  IDS_INFO_BIT_RATE = 183,
  IDS_INFO_CONNECTION = 184,
  IDS_INFO_DIRECT = 185,
  IDS_INFO_RELAYED = 186,
  IDS_INFO_FRAME_AGE = 187,
  IDS_INFO_BATTERY = 188,
  IDS_INFO_NONE_YET = 189,
  IDS_INFO_AGO_FMT = 190,
  IDS_TILE_NAME_FMT = 191,
  IDS_TIP_LAYOUT = 192,
  IDS_PAN_TILT_PAD = 193,
  IDS_INFO_CELLULAR = 194,
  IDS_MENU_STOP_RECORD = 195,
  IDS_MENU_SOUND_ON = 196,
  IDS_MENU_SOUND_OFF = 197,
  IDS_INFO_YES = 198,
  IDS_INFO_SLEEPS = 199,
  IDS_TIP_CONFIG_DIR = 200,
  IDS_TIP_DATA_DIR = 201,
  IDS_TIP_SETTINGS = 202,
  IDS_TIP_CLOSE = 203,
  IDS_TIP_MAXIMIZE = 204,
  IDS_TIP_MINIMIZE = 205,
  IDS_TIP_SPEED_1 = 206,
  IDS_TIP_SPEED_2 = 207,
  IDS_TIP_SPEED_4 = 208,
  IDS_KEY_HOLD_FMT = 209,  // "%s": the key
  IDS_KEY_ARROWS = 210,
  IDS_TIMELINE = 211,
  IDS_TILE_EMPTY = 212,
};

// Menu and dialog resource ids.
enum ResourceId : int {
  IDR_SETTINGS_MENU = 146,
  IDR_GROUP_MENU = 147,
  IDD_ABOUT = 100,
  IDD_LOGIN = 129,
  IDD_SET_IDLE = 139,
  IDD_GET_TEXT = 148,
};

// The language chosen from the environment (see the file comment).
UiLanguage DetectUiLanguage();

// The language LoadText uses: detected on first use, or set by SetUiLanguage.
UiLanguage CurrentUiLanguage();
void SetUiLanguage(UiLanguage lang);

// The text of `id` in the current language; "" for an id without a text.
// Format strings come whole from here (text 118 in Chinese puts the number first).
std::string LoadText(int id);
std::string LoadTextIn(UiLanguage lang, int id);

// One entry of a pop-up menu; command 0 is a separator.
struct MenuItem {
  int command;
  std::string_view text;  // with "&" before the mnemonic
};

// The items of menu `id` (146 or 147) in the current language; empty when unknown.
std::vector<MenuItem> LoadMenu(int id);
std::vector<MenuItem> LoadMenuIn(UiLanguage lang, int id);

// One text of a dialog template: control 0 is the caption; other controls by
// their id (labels without an id use their own numbers above 60000 here).
struct DialogText {
  int control;
  std::string_view text;
};

std::vector<DialogText> LoadDialogTexts(int dialog_id);
std::vector<DialogText> LoadDialogTextsIn(UiLanguage lang, int dialog_id);

// The text of one control of a dialog ("" when absent).
std::string DialogControlText(int dialog_id, int control);
