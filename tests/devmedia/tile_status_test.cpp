// The result codes as the tile shows them.
#include "device/tile_status.h"

#include <gtest/gtest.h>

#include "device/p2p_client.h"
#include "device/result_codes.h"
#include "res/strings.h"

namespace {

// Each listed result code maps to its own status and text; every other code falls to the generic
// error row with the code shown in the text.
TEST(TileStatusTable, EveryRow) {
  SetUiLanguage(UiLanguage::English);
  struct Case {
    int result;
    TileStatus status;
    int text_id;
    const char* text;
  } cases[] = {
      {-10014, TILE_STATUS_MAX_CONNECTIONS, IDS_MAX_CONNECTIONS,
       "Device reaches the max connections!"},
      {-10011, TILE_STATUS_SESSION_TIMEOUT, IDS_SESSION_TIMEOUT,
       "Session timeouted. Double click to connect again."},
      {-10008, TILE_STATUS_OFFLINE, IDS_DEVICE_OFFLINE, "Device is offline"},
      {-10004, TILE_STATUS_CONNECTION_BROKEN, IDS_CONNECTION_BROKEN, "Connection is breaked"},
      {-10002, TILE_STATUS_AUTH_FAILED, IDS_AUTH_FAILED, "Authentication failure !"},
      {-10005, TILE_STATUS_ERROR, IDS_ERROR, "ERROR !(-10005)"},
      {-10007, TILE_STATUS_ERROR, IDS_ERROR, "ERROR !(-10007)"},
      {-1, TILE_STATUS_ERROR, IDS_ERROR, "ERROR !(-1)"},
  };
  for (const Case& c : cases) {
    // The row lookup and the text lookup are checked separately for the same code.
    const ResultStatus& row = StatusForResult(c.result);
    EXPECT_EQ(row.status, c.status) << c.result;
    EXPECT_EQ(row.text_id, c.text_id) << c.result;
    EXPECT_EQ(StatusTextForResult(c.result), c.text) << c.result;
  }
}

// Codes -10004 and -10011 reconnect after a countdown only while something streams off 4G; on 4G
// the tile keeps showing, with nothing streaming the session closes, and all other codes close.
TEST(TileStatusTable, WhatBecomesOfTheSession) {
  const unsigned streaming = STREAM_LIVE | STREAM_SOUND;
  struct Case {
    int result;
    unsigned flags;
    bool is_4g;
    AfterResult after;
  } cases[] = {
      {-10004, streaming, false, AfterResult::kReconnectAfterCountdown},
      {-10011, STREAM_PLAYBACK, false, AfterResult::kReconnectAfterCountdown},
      {-10004, streaming, true, AfterResult::kShowAndKeep},
      {-10011, streaming, true, AfterResult::kShowAndKeep},
      {-10004, 0, false, AfterResult::kCloseAndShow},
      {-10011, 0, true, AfterResult::kCloseAndShow},
      {-10002, streaming, false, AfterResult::kCloseAndShow},
      {-10014, streaming, false, AfterResult::kCloseAndShow},
      {-10017, streaming, false, AfterResult::kCloseAndShow},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ActionAfterResult(c.result, c.flags, c.is_4g), c.after) << c.result << " " << c.flags;
  }
  // Pins the countdown length to 5 seconds.
  EXPECT_EQ(kReconnectCountdownSec, 5);
}

// Connect failures differ from the tile table: -10005 has its own timeout text here, and a code
// with no text id gives 0 and a message with the bare number.
TEST(TileStatusTable, ConnectFailureMessages) {
  SetUiLanguage(UiLanguage::English);
  EXPECT_EQ(ConnectFailureTextId(-10014), IDS_MAX_CONNECTIONS);
  EXPECT_EQ(ConnectFailureTextId(-10011), IDS_SESSION_TIMEOUT);
  EXPECT_EQ(ConnectFailureTextId(-10008), IDS_DEVICE_OFFLINE);
  EXPECT_EQ(ConnectFailureTextId(-10005), IDS_CONNECT_TIMEOUT);
  EXPECT_EQ(ConnectFailureTextId(-10004), IDS_CONNECTION_BROKEN);
  EXPECT_EQ(ConnectFailureTextId(-10002), IDS_AUTH_FAILED);
  EXPECT_EQ(ConnectFailureTextId(-10017), 0);
  EXPECT_EQ(ConnectFailureMessage(-10005),
            "Connection timeouted, devcice may be offline. Please try it later.");
  EXPECT_EQ(ConnectFailureMessage(-10017), "Error: -10017");
}

}  // namespace
