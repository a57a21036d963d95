/*
 * Turns transport codes into readable text for logs, and maps transport codes and the device's
 * numeric answers to the program's own result codes.
 */
#include "device/result_codes.h"

#include <cstdio>

#include "transport/p2p_api.h"

const char* P2pErrorText(int code) {
  switch (code) {
    case P2P_SUCCESSFUL:
      return "Success\n";
    case P2P_ERROR_NOT_INITIALIZED:
      return "API didn't initialized\n";
    case P2P_ERROR_ALREADY_INITIALIZED:
      return "API alread initialized\n";
    case P2P_ERROR_TIME_OUT:
      return "Connection time out, probably the device is off line now\n";
    case P2P_ERROR_INVALID_ID:
      return "Invalid Device ID\n";
    case P2P_ERROR_INVALID_PARAMETER:
      return "Invalid Parameter\n";
    case P2P_ERROR_DEVICE_NOT_ONLINE:
      return "Device is not on line now, nor login in the past 5 minutes\n";
    case P2P_ERROR_FAIL_TO_RESOLVE_NAME:
      return "Fail to resolve the domain name\n";
    case P2P_ERROR_INVALID_PREFIX:
      return "Prefix of Device ID is not accepted by Server\n";
    case P2P_ERROR_NO_RELAY_SERVER_AVAILABLE:
      return "No relay server can provide service\n";
    case P2P_ERROR_SESSION_CLOSED_REMOTE:
      return "Session close remote.\n";
    case P2P_ERROR_SESSION_CLOSED_TIMEOUT:
      return "Session close timeout.\n";
    case P2P_ERROR_LISTEN_BREAK:
      return "Listen break is called !!\n";
    case P2P_ERROR_MAX_SESSION:
      return "Exceed max Session\n";
    case P2P_ERROR_UDP_PORT_BIND_FAILED:
      return "The specified UDP port can not be binded\n";
    case P2P_ERROR_CONNECT_BREAK:
      return "connect break is called\n";
    case P2P_ERROR_FAIL_TO_CREATE_THREAD:
      return "Fail to Create Thread !!\n";
    default:
      break;
  }
  // Per thread, so that two threads formatting codes at once do not mix.
  thread_local char text[32];
  // Unknown codes print as "Error: <code>", for example "Error: -99"; the text stays valid until
  // the same thread formats another unknown code.
  snprintf(text, sizeof text, "Error: %d", code);
  return text;
}

int OwnCodeFromP2p(int code) {
  // Any non-negative transport result counts as success.
  if (code >= 0) return DEV_OK;
  switch (code) {
    case P2P_ERROR_SESSION_CLOSED_REMOTE:
      return DEV_ERR_SESSION_CLOSED;
    case P2P_ERROR_TIME_OUT:
      return DEV_ERR_TIMEOUT;
    case P2P_ERROR_INVALID_ID:
    case P2P_ERROR_INVALID_PREFIX:
      return DEV_ERR_INVALID_ID;
    case P2P_ERROR_INVALID_PARAMETER:
      return DEV_ERR_INVALID_PARAMETER;
    case P2P_ERROR_DEVICE_NOT_ONLINE:
      return DEV_ERR_OFFLINE;
    case P2P_ERROR_FAIL_TO_RESOLVE_NAME:
      return DEV_ERR_NAME_RESOLUTION;
    case P2P_ERROR_NO_RELAY_SERVER_AVAILABLE:
      return DEV_ERR_NO_RELAY;
    case P2P_ERROR_SESSION_CLOSED_TIMEOUT:
      return DEV_ERR_SESSION_TIMEOUT;
    case P2P_ERROR_MAX_SESSION:
      return DEV_ERR_MAX_SESSIONS;
    case P2P_ERROR_FAIL_TO_CREATE_THREAD:
      return DEV_ERR_THREAD;
    default:
      break;
  }
  // -21 has no meaning of its own and counts with the other transport errors.
  if (code >= -22) return DEV_ERR_TRANSPORT_OTHER;
  // Codes below -22 pass through unchanged: -30 returns -30.
  return code;
}

int OwnCodeFromDeviceResult(int result) {
  if (result == 0) return DEV_OK;
  // Answers 1 to 7 map to consecutive codes counting down from DEV_ERR_REJECTED_FIRST, so answer 3
  // gives DEV_ERR_REJECTED_FIRST - 2. Negative answers and answers above 7 go to the out-of-range
  // code.
  if (result >= 1 && result <= 7) return DEV_ERR_REJECTED_FIRST - (result - 1);
  return DEV_ERR_RESULT_OUT_OF_RANGE;
}
