// What a video tile says about itself: its status codes, the texts and
// colours they are drawn in, the reconnect countdown, how the render sink's
// events change them, and the watch over a live stream's pictures (a tile
// that receives nothing says so, dims its last picture and reopens the
// stream on its own). TileState is the tile's state machine; the widget
// carries out its answers (repaint, show or hide the picture-in-picture
// window, close the session, start the second timer, restart or reopen).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "device/tile_status.h"
#include "res/strings.h"

// Tile status codes (the session-error rows come from device/tile_status.h).
enum TileStatusCode : int {
  kTileNone = 0,
  kTileFirstPicture = 2,  // the first picture of the first lens arrived
  kTileConnecting = 4,
  kTileWaitingStream = 5,
  kTileFetchingPlaylist = 6,
  kTileNoVideoFor = 12,  // "No video for N s": a live stream stalled
  kTileNoData = 13,
  kTileNoPlaybackList = 14,
  kTileNoPlaylist = 15,
  kTileIdleClosed = 16,
  kTileError = 17,  // "ERROR !(code)"
  kTileConnectFailed = 18,
  kTileConnectionBroken = 19,
  kTileOffline = 20,
  kTileAuthFailed = 21,
  kTileMaxConnections = 22,
  kTileSessionTimeout = 23,
  kTileCloudDownloadProblem = 24,  // with the error code
  kTileNoVideoFromCamera = 25,     // the stream started, no picture came
};

// Colours 0x00BBGGRR.
constexpr uint32_t kStatusGreen = 0x00FF00;
constexpr uint32_t kStatusYellow = 0x00FFFF;
constexpr uint32_t kStatusRed = 0x0000FF;

// The text id of a status, 0 when it shows no text.
int StatusTextId(int status);
// The colour of a status' text: green below 12, yellow 12 to 16, red above.
uint32_t StatusColor(int status);
// Whether a status ends with "(code)".
bool StatusShowsErrorCode(int status);
// The whole text a tile shows; "" for none. A running countdown appends
// " -- " and text 118 formatted with the seconds (but not for 17 and 24);
// "No video for N s" counts `seconds`.
std::string StatusText(UiLanguage lang, int status, int error_code, int countdown, int seconds = 0);
// `format` (a table text with one "%d") with `value` in place of the "%d".
std::string FormatCount(const std::string& format, int value);

// The status for an error of a device session (a negative sink event).
int StatusForSessionError(int code);

// Attempts of OpenDevice's connect-and-start loop before the tile gives up:
// a camera that accepts the session but refuses the stream would otherwise
// be asked again and again with the window frozen.
constexpr int kOpenDeviceAttempts = 3;

// The watch over a live stream (milliseconds of the monotonic clock).
// Without a new picture for kStallAfterMs the tile dims and counts the
// seconds; at kRestartAfterMs the stream is stopped and started again on the
// same session, and when that brings no picture within kRestartGraceMs (or
// the session is not alive) the session is closed and opened again. A
// stream that never brings its first picture gives up waiting after
// kWaitingGiveUpMs and takes the same road.
constexpr int64_t kStallAfterMs = 3000;
constexpr int64_t kRestartAfterMs = 10000;
constexpr int64_t kRestartGraceMs = kReconnectCountdownSec * 1000;
constexpr int64_t kWaitingGiveUpMs = 10000;
// A reopen that failed (the camera did not answer) is tried again after this.
constexpr int kRetryAfterFailureSec = 10;

// What a tile must do after an event; the state has changed already.
struct TileEffects {
  bool show_pip = false;  // only when it is hidden
  bool hide_pip = false;
  bool close_session = false;    // before the status is shown
  bool start_countdown = false;  // the one-second timer
  bool stop_countdown = false;
  bool reopen = false;          // close the session and open the camera again, now
  bool restart_stream = false;  // stop and start the live stream on the same session, now
  bool erase = false;           // erase the tile before drawing the status
  bool redraw = false;          // draw the status text
};

// What the tile asks about the session behind an error, only for errors
// that may reconnect by themselves.
struct SessionFacts {
  int stream_flags = 0;
  bool is_4g = false;
};

// What the watch sees at each of its ticks.
struct WatchFacts {
  int64_t now_ms = 0;
  int64_t newest_ms = 0;  // the newest picture of the tile's window, 0 when none came
  bool session_alive = true;
};

class TileState {
 public:
  // Where the watch of a live stream stands.
  enum class Watch {
    kOff,        // no live stream (playback, closed, idle-closed)
    kWaiting,    // started, the first picture has not come
    kLive,       // pictures come
    kStalled,    // none for kStallAfterMs: dimmed, counting
    kRestarted,  // the stream was restarted; the countdown runs to the reopen
    kReopening,  // the session is being (or will be) opened again
  };

  int status() const { return status_; }
  int error_code() const { return error_code_; }
  int countdown() const { return countdown_; }
  // The tile was reopened on its own and has not shown a picture since.
  bool retrying() const { return retry_; }
  Watch watch() const { return watch_; }
  // The last picture stays on screen but is dimmed: it is not live.
  bool dimmed() const { return dimmed_; }
  // Seconds without a picture that the status counts ("No video for N s").
  int silent_seconds() const { return silent_sec_; }

  // SetStatus: the previous status below 12 erases the tile first.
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
  // ResetTile: status 0, countdown stopped, retry flag cleared, watch off.
  TileEffects Reset();

  // A live stream was started at `now_ms`: the watch waits for its first picture.
  TileEffects StartWatch(int64_t now_ms);
  // The stream was stopped on purpose (idle close, playback): nothing to watch.
  TileEffects StopWatch();
  // An opening that the tile asked for by itself failed with `code`: the
  // tile keeps its camera, says why, and tries again after a while.
  TileEffects RetryLater(int code);
  // A tick of the watch (a few times a second while it is on).
  TileEffects OnWatchTick(const WatchFacts& facts);

  // The text to draw now ("" when nothing is drawn).
  std::string Text(UiLanguage lang) const;

 private:
  // The stream has given no picture for too long: restart it on its
  // session when that lives, else reopen the session at once.
  TileEffects Retry(int64_t now_ms, bool session_alive);
  TileEffects Recover();

  int status_ = kTileNone;
  int error_code_ = 0;
  int countdown_ = 0;
  bool retry_ = false;
  Watch watch_ = Watch::kOff;
  int64_t watch_since_ms_ = 0;  // the stream's start, or the restart
  bool dimmed_ = false;
  int silent_sec_ = 0;
};
