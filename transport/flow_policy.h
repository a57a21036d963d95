// The transport's bounds and timings, in one place. README.md explains them.
#pragma once

#include <cstdint>

namespace p2p {

// Receive window of one channel: the most bytes a sender may have sent on a
// channel that the reader has not taken yet. It bounds a session's receive
// memory (8 channels x window) whatever the reader does, and is large enough
// for a video key frame and for well over 100 MB/s on loopback.
inline constexpr uint32_t kChannelWindowBytes = 512 * 1024;

// The reader gives credit back once it has taken this much (a quarter of the
// window): few credit frames, and the sender never waits on a drained reader.
inline constexpr uint32_t kCreditUpdateBytes = kChannelWindowBytes / 4;

// Send queue of one channel: P2pWrite waits while this much is queued and not
// yet sent (the peer is not reading, or the network is slower than the writer).
inline constexpr uint32_t kChannelSendQueueBytes = 1024 * 1024;

// Largest DATA frame payload; bigger writes go out as several frames, so one
// busy channel delays another by at most one frame.
inline constexpr uint32_t kMaxDataFrameBytes = 64 * 1024;

// Largest control message (handshake, server messages).
inline constexpr uint32_t kMaxControlMessageBytes = 1024;

// Session keep-alive when the init JSON gives none, and its accepted range.
inline constexpr int kDefaultSessAliveSec = 8;
inline constexpr int kMaxSessAliveSec = 3600;

// Keep-alive pings go out after this fraction of the keep-alive time without
// traffic, so a live peer is never mistaken for a silent one.
inline constexpr int kPingsPerAlivePeriod = 4;
inline constexpr int kMinPingIntervalMs = 50;

// P2pClose sends what is still queued, waiting at most this long.
inline constexpr int kCloseFlushMs = 1000;

// Viewer's connect: time to reach one P2P server, the device's direct
// address, and for each exchange with the server or the device.
inline constexpr int kServerConnectTimeoutMs = 3000;
inline constexpr int kDirectConnectTimeoutMs = 1500;
inline constexpr int kHandshakeTimeoutMs = 3000;
// The server's answer may wait for a sleeping device to wake.
inline constexpr int kLookupTimeoutMs = 20000;
inline constexpr int kRelaySetupTimeoutMs = 8000;

// Device: heartbeat to the server, login retry, and how long P2pDeviceOpen
// waits for the first login answer.
inline constexpr int kDeviceHeartbeatMs = 3000;
inline constexpr int kDeviceLoginRetryMs = 1000;
inline constexpr int kDeviceOpenWaitMs = 3000;

// Server: a device connection with no message for this long is dropped.
inline constexpr int kDeviceSilentLimitMs = 4 * kDeviceHeartbeatMs;
// The device has this long to join a relay it was asked to open.
inline constexpr int kRelayJoinTimeoutMs = 5000;
// Bytes a relay holds per direction; TCP's own buffers do the rest.
inline constexpr uint32_t kRelayBufferBytes = 64 * 1024;
// A relay with no traffic for this long is dead (keep-alive pings pass every
// few seconds while the session lives).
inline constexpr int kRelayIdleLimitSec = 120;
// After one side of a relay ends, the other has this long to finish.
inline constexpr int kRelayLingerMs = 2000;
// Connections the server serves at once (one thread each).
inline constexpr int kMaxServerConnections = 512;
// A new connection must say what it is within this time.
inline constexpr int kFirstMessageTimeoutMs = 5000;

}  // namespace p2p
