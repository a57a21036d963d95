// Socket helpers for the transport: an owning descriptor, a cancel token
// that wakes every wait using it, and deadline-bounded connect, send and
// receive on non-blocking TCP sockets. Results are transport codes:
// 0, -3 (time ran out / unreachable), -19 (cancelled), -12 (peer closed or
// the connection failed), -7 (name not resolved), -18 (local port not bound).
#pragma once

#include <netinet/in.h>

#include <chrono>
#include <cstdint>
#include <string>

#include "transport/wire.h"

namespace p2p {

using Clock = std::chrono::steady_clock;

inline Clock::time_point DeadlineAfterMs(int ms) {
  return Clock::now() + std::chrono::milliseconds(ms);
}

class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  ~UniqueFd() { reset(); }
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  int release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }
  void reset(int fd = -1);

 private:
  int fd_ = -1;
};

// An eventfd that, once signalled, makes every WaitFd using it return
// kCancelled until Reset. Thread-safe.
class CancelToken {
 public:
  CancelToken();
  void Cancel();
  void Reset();
  bool cancelled() const;
  int fd() const { return fd_.get(); }

 private:
  UniqueFd fd_;
};

enum class WaitResult { kReady, kTimeout, kCancelled };

// Waits for `events` (POLLIN / POLLOUT) on `fd` until the deadline or until
// `cancel` (may be null) is signalled. Errors and hang-ups count as ready.
WaitResult WaitFd(int fd, short events, Clock::time_point deadline, const CancelToken* cancel);

// Resolves an IPv4 host name or dotted address. 0 or -7.
int ResolveIpv4(const std::string& host, int port, sockaddr_in* out);

// Connects a non-blocking TCP socket. `local_port` non-zero binds it first.
int ConnectTcp(const sockaddr_in& to, Clock::time_point deadline, const CancelToken* cancel,
               uint16_t local_port, UniqueFd* out);

// A non-blocking listening socket; invalid with `error` filled on failure.
UniqueFd ListenTcp(const sockaddr_in& at, int backlog, std::string* error);

// Accepts one connection (non-blocking socket) or returns an invalid fd.
UniqueFd AcceptTcp(int listener, sockaddr_in* peer);

int SendAll(int fd, const void* data, size_t size, Clock::time_point deadline,
            const CancelToken* cancel);
int RecvExact(int fd, void* data, size_t size, Clock::time_point deadline,
              const CancelToken* cancel);

// One frame. RecvMessage refuses (-12) a payload longer than `max_payload`.
int SendMessage(int fd, Frame type, const std::vector<uint8_t>& payload, Clock::time_point deadline,
                const CancelToken* cancel);
int RecvMessage(int fd, Message* message, uint32_t max_payload, Clock::time_point deadline,
                const CancelToken* cancel);

// Waits (bounded) until the peer has acknowledged every byte (and the FIN)
// written to `fd`. Closing a socket that still holds unread input resets the
// connection, and a reset throws away what was not yet delivered; waiting
// for the acknowledgement first (while the input keeps being consumed) makes
// a close lose nothing. True when all was acknowledged.
bool WaitUntilAcknowledged(int fd, Clock::time_point deadline);

sockaddr_in PeerAddress(int fd);
sockaddr_in LocalAddress(int fd);
std::string AddressText(const sockaddr_in& address);  // "1.2.3.4:5678"

}  // namespace p2p
