// The device sessions' own result codes and how transport codes map onto
// them. 0 or a non-negative value is success everywhere.
#pragma once

enum : int {
  DEV_OK = 0,
  DEV_ERR_RESULT_OUT_OF_RANGE = -1,  // the device answered with a result outside 0..7
  DEV_ERR_AUTH_FAILED = -10002,
  DEV_ERR_SESSION_CLOSED = -10004,  // closed by the device
  DEV_ERR_TIMEOUT = -10005,
  DEV_ERR_INVALID_ID = -10006,
  DEV_ERR_INVALID_PARAMETER = -10007,  // also a stream index out of range
  DEV_ERR_OFFLINE = -10008,
  DEV_ERR_NAME_RESOLUTION = -10009,
  DEV_ERR_NO_RELAY = -10010,
  DEV_ERR_SESSION_TIMEOUT = -10011,  // the keep-alive ran out
  DEV_ERR_MAX_SESSIONS = -10014,
  DEV_ERR_THREAD = -10016,
  DEV_ERR_TRANSPORT_OTHER = -10017,
  DEV_ERR_NO_SESSION = -10018,
  DEV_ERR_REJECTED_FIRST = -10100,  // the device rejected a command with result 1
  DEV_ERR_REJECTED_LAST = -10106,   // ... with result 7
};

// The transport's text for one of its codes ("Success\n", "Invalid Device ID\n",
// ...). Unknown codes give "Error: %d" in a per-thread buffer that the next
// call on the same thread overwrites.
const char* P2pErrorText(int transport_code);

// The own code for a transport result: 0 for any non-negative value, the
// table's code for a known error, DEV_ERR_TRANSPORT_OTHER for the rest of
// -1..-22, and codes below -22 unchanged.
int OwnCodeFromP2p(int transport_code);

// The own code for the result field of a generic answer: 0 stays 0, 1..7
// become -10100..-10106, anything else -1.
int OwnCodeFromDeviceResult(int result);
