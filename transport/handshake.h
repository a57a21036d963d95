// The handshake at the start of every session stream, direct or relayed:
// the viewer sends HELLO (who it wants, its flags and keep-alive, its receive
// window), the device answers WELCOME (0, or a refusal such as -17).
#pragma once

#include <string>

#include "transport/net.h"

namespace p2p {

struct Hello {
  uint8_t flags = 0;
  int alive_sec = 0;
  uint32_t window = 0;
  std::string device_id;
};

struct Welcome {
  int result = 0;
  int alive_sec = 0;  // the device's own keep-alive, 0 = the viewer's
  uint32_t window = 0;
};

// Viewer: sends HELLO, waits for WELCOME. Returns a transport code (a
// transport failure, or the device's refusal in welcome->result).
int ViewerHandshake(int fd, const Hello& hello, Clock::time_point deadline,
                    const CancelToken* cancel, Welcome* welcome);

// Device: reads HELLO. -12 when it is not one.
int ReadHello(int fd, Clock::time_point deadline, const CancelToken* cancel, Hello* hello);
int SendWelcome(int fd, const Welcome& welcome, Clock::time_point deadline,
                const CancelToken* cancel);

// Keep-alive of a session: each side detects silence after its own time and
// pings often enough for the stricter of the two.
int PingIntervalMs(int own_alive_sec, int peer_alive_sec);

}  // namespace p2p
