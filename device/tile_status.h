// What a tile shows for a session's result code (a connect result, or an
// error event of a stream), and what becomes of the session: data for the
// user interface. Texts are string ids of res/strings.h.
#pragma once

#include <string>

// The statuses of a video tile.
enum TileStatus : int {
  TILE_STATUS_NONE = 0,
  TILE_STATUS_CONNECTING = 4,      // "Connecting ..."
  TILE_STATUS_WAITING_STREAM = 5,  // after a live start, until the first picture
  TILE_STATUS_IDLE_CLOSED = 16,    // closed after too long without input
  TILE_STATUS_ERROR = 17,          // "ERROR !" and the code
  TILE_STATUS_CONNECTION_BROKEN = 19,
  TILE_STATUS_OFFLINE = 20,
  TILE_STATUS_AUTH_FAILED = 21,
  TILE_STATUS_MAX_CONNECTIONS = 22,
  TILE_STATUS_SESSION_TIMEOUT = 23,
};

struct ResultStatus {
  int result;  // the own code; 0 in the row for every other negative code
  TileStatus status;
  int text_id;         // IDS_*
  bool append_code;    // the text is followed by "(%d)" with the code
  bool may_reconnect;  // a broken or timed-out session: see ActionAfterResult
};

// The row for a negative result code (the "other negative" row when the code
// has none of its own).
const ResultStatus& StatusForResult(int result);

// The tile's text for a result: the row's text, and "(code)" where the row says so.
std::string StatusTextForResult(int result);

// What the tile does with the session after a result.
enum class AfterResult {
  kCloseAndShow,             // close the session, show the status
  kReconnectAfterCountdown,  // hide picture-in-picture, keep the status, reopen in 5 s
  kShowAndKeep,              // show the status, keep the session until the user double-clicks
};
inline constexpr int kReconnectCountdownSec = 5;

// A broken (-10004) or timed-out (-10011) session that still has open streams
// (`stream_flags` != 0, CP2pClient::GetStreamFlags) is reopened on its own,
// except on a 4G camera, whose session is kept; everything else is closed.
AfterResult ActionAfterResult(int result, unsigned stream_flags, bool is_4g);

// The message box text id after a failed on-demand connect, or 0 when the
// message is the transport's text for the code (ConnectFailureMessage).
int ConnectFailureTextId(int result);
std::string ConnectFailureMessage(int result);
