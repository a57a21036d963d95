// The P2P transport's call interface: numbered, reliable, ordered byte
// channels (0-7) inside one session per camera, reached through a P2P server
// that knows where each device is. Sessions are direct (the viewer reaches the
// device's own address) or relayed through the server.
//
// Viewer side: P2pInitialize once, then P2pConnect / P2pRead / P2pWrite /
// P2pClose. Device side (the simulated cameras): P2pDeviceOpen, then
// P2pDeviceAccept for each session, and the same read/write/close calls.
//
// Every call returns 0 or a non-negative value on success, else one of the
// P2P_ERROR_* codes below. All calls are thread-safe.
#pragma once

#include <netinet/in.h>

#include <cstddef>
#include <cstdint>

// Result codes.
enum : int {
  P2P_SUCCESSFUL = 0,
  P2P_ERROR_NOT_INITIALIZED = -1,
  P2P_ERROR_ALREADY_INITIALIZED = -2,
  P2P_ERROR_TIME_OUT = -3,
  P2P_ERROR_INVALID_ID = -4,
  P2P_ERROR_INVALID_PARAMETER = -5,
  P2P_ERROR_DEVICE_NOT_ONLINE = -6,
  P2P_ERROR_FAIL_TO_RESOLVE_NAME = -7,
  P2P_ERROR_INVALID_PREFIX = -8,
  P2P_ERROR_NO_RELAY_SERVER_AVAILABLE = -10,
  P2P_ERROR_INVALID_SESSION_HANDLE = -11,  // no such session (never opened, or closed)
  P2P_ERROR_SESSION_CLOSED_REMOTE = -12,
  P2P_ERROR_SESSION_CLOSED_TIMEOUT = -13,
  P2P_ERROR_LISTEN_BREAK = -16,
  P2P_ERROR_MAX_SESSION = -17,
  P2P_ERROR_UDP_PORT_BIND_FAILED = -18,
  P2P_ERROR_CONNECT_BREAK = -19,
  P2P_ERROR_SESSION_CLOSED_CALLED = -20,  // the session was closed by this side
  P2P_ERROR_FAIL_TO_CREATE_THREAD = -22,
};

inline constexpr int kP2pChannelCount = 8;

// Connect flags (one byte). Bits not listed are reserved: they are handed to
// the device (P2pDeviceAccept) and otherwise ignored. transport/README.md has
// what the viewer's usual values (0x08, 0x1E, 0x7E, 0x7D) amount to.
enum : uint8_t {
  P2P_CONNECT_DIRECT_ONLY = 0x01,  // never fall back to the relay (LAN / direct only)
  P2P_CONNECT_WAKE_UP = 0x04,      // wake a sleeping low-power device first
  P2P_CONNECT_RELAY_ONLY = 0x80,   // skip the direct attempt, go through the relay
};

// What P2pCheck reports about a session. The layout is fixed: the remote
// IPv4 address sits at byte 4 (port at 6, address at 8) and the mode byte at 81.
struct P2pSessionInfo {
  int32_t socket;             // 0: the session's socket, -1 for none
  struct sockaddr_in remote;  // 4: the peer's address (the server's for a relayed session)
  struct sockaddr_in local;   // 20
  struct sockaddr_in wan;     // 36: our address as the server saw it
  uint32_t connect_time_sec;  // 52: seconds since the session opened
  char device_id[24];         // 56
  uint8_t is_device;          // 80: 1 on the device side
  uint8_t mode;               // 81: 0 direct, 1 relayed
  uint8_t reserved[2];        // 82
};
static_assert(offsetof(P2pSessionInfo, remote) == 4);
static_assert(offsetof(P2pSessionInfo, mode) == 81);

// What P2pNetworkDetect reports.
struct P2pNetworkInfo {
  uint8_t server_reachable;  // the P2P server answered
  uint8_t reserved[3];
  char local_ip[16];
  char wan_ip[16];
  uint16_t local_port;
  uint16_t wan_port;
};

// --- viewer side -----------------------------------------------------------

// The library version, most significant byte first (e.g. 0x01000000 = 1.0.0.0).
uint32_t P2pGetApiVersion();

// `json`: {"InitString":"<132 upper-case letters>", "SessAliveSec":N}. The init
// string encodes the P2P server addresses (see init_string.h). 0 or -2 (already
// initialised) leave the library usable.
int P2pInitialize(const char* json);

// Asks the P2P server how this host is seen. `udp_port` 0 = any.
int P2pNetworkDetect(P2pNetworkInfo* info, uint16_t udp_port);

// Opens a session to the device; blocks until it is open or has failed.
// `flags` are the connect flags (see transport/README.md). Returns the session
// id (>= 0) or an error code.
int P2pConnect(const char* device_id, uint8_t flags, uint16_t udp_port);

// Same, through the P2P server(s) named in `server` (an init string) instead
// of the ones given at initialisation.
int P2pConnectByServer(const char* device_id, uint8_t flags, uint16_t udp_port, const char* server);

// >= 0 while the session is alive; fills `info` when not null.
int P2pCheck(int session, P2pSessionInfo* info);

// Reads up to *size bytes from `channel`, waiting at most `timeout_ms`.
// 0: *size holds the bytes read (all that was asked). -3: the time ran out,
// *size holds the bytes read before. Other negative: the session has failed
// (-12 closed by the peer, -13 keep-alive lost; bytes that arrived before are
// read first), -20 closed by P2pClose meanwhile, -11 no such session.
int P2pRead(int session, uint8_t channel, char* buffer, int* size, uint32_t timeout_ms);

// Makes the P2pRead calls waiting on `channel` now return at once with -3 and
// what they had read (a receiving thread told to stop need not wait out its
// time-out). Later reads are not affected. 0, -5 bad channel, -11 no session.
int P2pBreakRead(int session, uint8_t channel);

// Queues `size` bytes on `channel`. Returns the bytes queued or an error.
// The channel's send queue is bounded (README.md): while it is full the call
// waits for the peer to read; P2pCheckBuffer tells how full it is.
int P2pWrite(int session, uint8_t channel, const char* data, int size);

// `*write_size`: bytes queued on `channel` and not yet sent; `*read_size`
// (when not null): bytes received and not yet read. 0 = the counts are valid
// and the session alive; a failed session still fills them and answers with
// its error.
int P2pCheckBuffer(int session, uint8_t channel, uint32_t* write_size, uint32_t* read_size);

// Closes the session (either side): sends what is still queued (waiting at
// most a second), tells the peer, and frees the session. Calls blocked on it
// in other threads return -20; later calls with the id return -11.
int P2pClose(int session);

// Makes every P2pConnect in progress return promptly with -19.
int P2pConnectBreak();

// Breaks pending connects and closes every session made by P2pConnect.
int P2pDeInitialize();

// --- device side -----------------------------------------------------------
// A device does not need P2pInitialize; P2pDeInitialize leaves devices alone.

struct P2pDeviceConfig {
  const char* device_id;    // e.g. "ZRVX-000123-ABCDE"
  const char* init_string;  // the server(s) to log in to
  int max_sessions;         // sessions beyond this are refused with -17
  int direct_reachable;     // 0: the device cannot be reached directly (relay only)
  int keep_alive_sec;       // session keep-alive; 0 = the viewer's SessAliveSec
  int start_asleep;         // low-power device: starts asleep (see P2pDeviceSetAwake)
};

// Logs the device in to the P2P server (and keeps it logged in, logging in
// again when the server goes away) and opens its listening socket. Waits for
// the first login answer (a few seconds at most). Returns a device handle
// (>= 0) or an error code: -4 malformed id, -8 prefix refused by the server,
// -5 bad config. An unreachable server is not an error: the device keeps trying.
int P2pDeviceOpen(const P2pDeviceConfig* config);

// Waits up to `timeout_ms` for the next session. Returns the session id (>= 0),
// -3 on time-out, -16 after P2pDeviceBreak. `flags` (when not null) receives
// the viewer's connect flags.
int P2pDeviceAccept(int device, uint32_t timeout_ms, uint8_t* flags);

// Makes a pending P2pDeviceAccept (and P2pDeviceWaitWakeup) return -16.
int P2pDeviceBreak(int device);

// Logs the device out and closes its sessions. Safe to call twice.
int P2pDeviceClose(int device);

// Low-power devices: a sleeping device stays logged in but is reported to
// viewers as off line (-6) unless they connect with P2P_CONNECT_WAKE_UP; then
// the server sends the device a wake-up request and holds the connect until
// the device reports itself awake (or a few seconds pass: -3).
// Returns 0 when a wake-up request arrived, -3 on time-out, -16 after
// P2pDeviceBreak. Requests that arrive while nobody waits are remembered (one).
int P2pDeviceWaitWakeup(int device, uint32_t timeout_ms);

// Tells the server that the device is awake (1) or asleep (0).
int P2pDeviceSetAwake(int device, int awake);

// --- fault injection (simulated devices and tests) ---------------------------

// Makes the session stop all socket I/O (1) as a hung peer would, so that the
// other side sees no keep-alive; 0 resumes. Works on either side.
int P2pSessionSetSilent(int session, int silent);

// While `blocked` is 1, the device drops every direct connection at once (as
// a firewall in front of it would), though it still claims to be reachable:
// viewers fall back to the relay.
int P2pDeviceBlockDirect(int device, int blocked);
