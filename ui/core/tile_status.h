// What a video tile says about itself: its status codes, the texts and
// colours they are drawn in, the reconnect countdown, and how the render
// sink's events change them. TileState is the tile's state machine; the
// widget carries out its answers (repaint, show or hide the
// picture-in-picture window, close the session, start the second timer).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "device/tile_status.h"
#include "res/strings.h"

// Tile status codes (the session-error rows come from device/tile_status.h).
enum TileStatusCode : int {
  kTileNone = 0,
  kTileFirstPicture = 2,      // the first picture of the first lens arrived
  kTileConnecting = 4,
  kTileWaitingStream = 5,
  kTileFetchingPlaylist = 6,
  kTileNoData = 13,
  kTileNoPlaybackList = 14,
  kTileNoPlaylist = 15,
  kTileIdleClosed = 16,
  kTileError = 17,            // "ERROR !(code)"
  kTileConnectFailed = 18,
  kTileConnectionBroken = 19,
  kTileOffline = 20,
  kTileAuthFailed = 21,
  kTileMaxConnections = 22,
  kTileSessionTimeout = 23,
  kTileCloudDownloadProblem = 24,  // with the error code
};

// Colours 0x00BBGGRR.
constexpr uint32_t kStatusGreen = 0x00FF00;
constexpr uint32_t kStatusYellow = 0x00FFFF;
constexpr uint32_t kStatusRed = 0x0000FF;

// Sink events that are not statuses.
constexpr int kSinkEventSecondLensPicture = 1;
constexpr int kSinkEventCloudDownloadError = 24;


// The text id of a status, 0 when it shows no text.
int StatusTextId(int status);
// The colour of a status' text: green below 12, yellow 12 to 16, red above.
uint32_t StatusColor(int status);
// Whether a status ends with "(code)".
bool StatusShowsErrorCode(int status);
// The whole text a tile shows; "" for none. A running countdown appends
// " -- " and text 118 formatted with the seconds (but not for 17 and 24).
std::string StatusText(UiLanguage lang, int status, int error_code, int countdown);
// `format` (a table text with one "%d") with `value` in place of the "%d".
std::string FormatCount(const std::string& format, int value);

// The status for an error of a device session (a negative sink event).
int StatusForSessionError(int code);

// Attempts of OpenDevice's connect-and-start loop before the tile gives up:
// a camera that accepts the session but refuses the stream would otherwise
// be asked again and again with the window frozen.
constexpr int kOpenDeviceAttempts = 3;

// What a tile must do after an event; the state has changed already.
struct TileEffects {
  bool show_pip = false;        // only when it is hidden
  bool hide_pip = false;
  bool close_session = false;   // before the status is shown
  bool start_countdown = false; // the one-second timer
  bool stop_countdown = false;
  bool reopen = false;          // the countdown ran out: reopen the device now
  bool erase = false;           // erase the tile before drawing the status
  bool redraw = false;          // draw the status text
};

// What the tile asks about the session behind an error, only for errors
// that may reconnect by themselves.
struct SessionFacts {
  int stream_flags = 0;
  bool is_4g = false;
};

class TileState {
 public:
  int status() const { return status_; }
  int error_code() const { return error_code_; }
  int countdown() const { return countdown_; }
  bool retrying() const { return retry_; }

  // SetStatus: the previous status below 12 erases the tile first; nothing is
  // drawn while the tile retries.
  TileEffects SetStatus(int status);
  // The status of a result code, with the code kept for "(code)".
  TileEffects ShowResult(int code);
  // A render-sink event (code, value); `facts` is asked only for -10004 and -10011.
  TileEffects OnSinkEvent(int code, intptr_t value, bool pip_visible,
                          const std::function<SessionFacts()>& facts);
  // The one-second timer of the countdown.
  TileEffects OnCountdownTick();
  // A device was attached: a running countdown stops.
  TileEffects OnAttach();
  // ResetTile: status 0, countdown stopped, retry flag cleared.
  TileEffects Reset();

  // The text to draw now ("" when nothing is drawn).
  std::string Text(UiLanguage lang) const;

 private:
  int status_ = kTileNone;
  int error_code_ = 0;
  int countdown_ = 0;
  bool retry_ = false;
};
