/*
 * Maps a failed connect's code to a string resource id; any code without a case gives 0, meaning
 * no id.
 */
#include "ui/core/connect_error.h"

#include "res/strings.h"

int ConnectErrorTextId(int code) {
  switch (code) {
    case -10014: return IDS_MAX_CONNECTIONS;
    case -10011: return IDS_SESSION_TIMEOUT;
    case -10008: return IDS_DEVICE_OFFLINE;
    case -10005: return IDS_CONNECT_TIMEOUT;
    case -10004: return IDS_CONNECTION_BROKEN;
    case -10002: return IDS_AUTH_FAILED;
    default: return 0;
  }
}
