/*
 * Maps result codes to tile rows and messages by linear search of small tables. StatusForResult
 * falls back to the generic error row, which appends the code. ActionAfterResult reads the row's
 * reconnect flag. ConnectFailureMessage falls back to the transport's own text when the connect
 * table has no entry.
 */
#include "device/tile_status.h"

#include <cstdio>

#include "device/result_codes.h"
#include "res/strings.h"

namespace {

// result, status, text, "(code)" appended, may reconnect
const ResultStatus kRows[] = {
    {DEV_ERR_MAX_SESSIONS, TILE_STATUS_MAX_CONNECTIONS, IDS_MAX_CONNECTIONS, false, false},
    {DEV_ERR_SESSION_TIMEOUT, TILE_STATUS_SESSION_TIMEOUT, IDS_SESSION_TIMEOUT, false, true},
    {DEV_ERR_OFFLINE, TILE_STATUS_OFFLINE, IDS_DEVICE_OFFLINE, false, false},
    {DEV_ERR_SESSION_CLOSED, TILE_STATUS_CONNECTION_BROKEN, IDS_CONNECTION_BROKEN, false, true},
    {DEV_ERR_AUTH_FAILED, TILE_STATUS_AUTH_FAILED, IDS_AUTH_FAILED, false, false},
};
// Its result 0 is never matched; the row is returned for every code without a row of its own. For
// example, -10007 gives TILE_STATUS_ERROR with "(-10007)" appended.
const ResultStatus kOtherRow = {0, TILE_STATUS_ERROR, IDS_ERROR, true, false};

struct FailureText {
  int result;
  int text_id;
};
// Unlike kRows, this table has DEV_ERR_TIMEOUT, so a connect timeout gets its own text here while
// a tile shows it as the generic error.
const FailureText kConnectFailureTexts[] = {
    {DEV_ERR_MAX_SESSIONS, IDS_MAX_CONNECTIONS},     {DEV_ERR_SESSION_TIMEOUT, IDS_SESSION_TIMEOUT},
    {DEV_ERR_OFFLINE, IDS_DEVICE_OFFLINE},           {DEV_ERR_TIMEOUT, IDS_CONNECT_TIMEOUT},
    {DEV_ERR_SESSION_CLOSED, IDS_CONNECTION_BROKEN}, {DEV_ERR_AUTH_FAILED, IDS_AUTH_FAILED},
};

}  // namespace

const ResultStatus& StatusForResult(int result) {
  for (const ResultStatus& row : kRows) {
    if (row.result == result) return row;
  }
  return kOtherRow;
}

std::string StatusTextForResult(int result) {
  const ResultStatus& row = StatusForResult(result);
  std::string text = LoadText(row.text_id);
  if (row.append_code) {
    // 24 bytes hold the parentheses, an int of up to 11 characters and the NUL.
    char code[24];
    snprintf(code, sizeof code, "(%d)", result);
    text += code;
  }
  return text;
}

AfterResult ActionAfterResult(int result, unsigned stream_flags, bool is_4g) {
  // Without open streams even a broken session is closed. For example, -10004 with flags 0x01
  // gives the countdown, or kShowAndKeep on a 4G camera.
  if (!StatusForResult(result).may_reconnect || stream_flags == 0)
    return AfterResult::kCloseAndShow;
  return is_4g ? AfterResult::kShowAndKeep : AfterResult::kReconnectAfterCountdown;
}

int ConnectFailureTextId(int result) {
  for (const FailureText& row : kConnectFailureTexts) {
    if (row.result == result) return row.text_id;
  }
  return 0;
}

std::string ConnectFailureMessage(int result) {
  int id = ConnectFailureTextId(result);
  if (id != 0) return LoadText(id);
  // P2pErrorText may return its per-thread buffer. The std::string built here copies it before any
  // later call overwrites it.
  return P2pErrorText(result);
}
