/*
 * Wraps Linux TCP sockets for the transport. Every socket is created non-blocking. Each blocking
 * step is a loop of a non-blocking call, followed by WaitFd when the kernel answers EAGAIN. WaitFd
 * polls the socket together with a CancelToken's eventfd until a deadline, and WaitCode turns its
 * outcome into -19 for a cancel or -3 otherwise. SendMessage and RecvMessage add the wire header
 * on top of SendAll and RecvExact. UniqueFd owns every descriptor made here, so an early return
 * closes it.
 */
#include "transport/net.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/sockios.h>
#include <netdb.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "transport/p2p_api.h"

namespace p2p {

void UniqueFd::reset(int fd) {
  // The descriptor already held is closed first, so assigning over a live UniqueFd does not leak
  // it.
  if (fd_ >= 0) close(fd_);
  fd_ = fd;
}

// While the eventfd counter is non-zero it stays readable. Every WaitFd using the token then sees
// the cancel until Reset empties it.
CancelToken::CancelToken() : fd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

void CancelToken::Cancel() {
  uint64_t one = 1;
  if (write(fd_.get(), &one, sizeof one) < 0) {
    // The counter cannot overflow with our few writes; nothing to do.
  }
}

void CancelToken::Reset() {
  uint64_t value;
  // A read from a non-semaphore eventfd returns the whole counter and sets it to zero. The loop
  // ends when the now-empty, non-blocking fd fails with EAGAIN.
  while (read(fd_.get(), &value, sizeof value) > 0) {
  }
}

bool CancelToken::cancelled() const {
  pollfd p{fd_.get(), POLLIN, 0};
  // A zero timeout tests readability without waiting and without consuming the counter.
  return poll(&p, 1, 0) > 0;
}

WaitResult WaitFd(int fd, short events, Clock::time_point deadline, const CancelToken* cancel) {
  for (;;) {
    pollfd fds[2] = {{fd, events, 0}, {cancel ? cancel->fd() : -1, POLLIN, 0}};
    auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left < 0) left = 0;
    // The remaining time is recomputed each round, so EINTR does not stretch the deadline. Each
    // poll waits at most 60 s, and longer deadlines simply loop.
    int n = poll(fds, cancel ? 2 : 1, static_cast<int>(left > 60000 ? 60000 : left));
    if (n < 0 && errno == EINTR) continue;
    // Cancellation is tested before readiness, so a signalled token wins even when the socket is
    // also ready.
    if (cancel && (fds[1].revents & POLLIN)) return WaitResult::kCancelled;
    // Any revents bit, including an error or hang-up, counts as ready. The caller's next send or
    // recv then reports the problem.
    if (n > 0 && fds[0].revents) return WaitResult::kReady;
    if (Clock::now() >= deadline) return WaitResult::kTimeout;
  }
}

int ResolveIpv4(const std::string& host, int port, sockaddr_in* out) {
  memset(out, 0, sizeof *out);
  out->sin_family = AF_INET;
  out->sin_port = htons(static_cast<uint16_t>(port));
  // A dotted address needs no lookup. For a name, only the first getaddrinfo result is used.
  if (inet_pton(AF_INET, host.c_str(), &out->sin_addr) == 1) return 0;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found)
    return P2P_ERROR_FAIL_TO_RESOLVE_NAME;
  out->sin_addr = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr;
  freeaddrinfo(found);
  return 0;
}

namespace {

UniqueFd NewTcpSocket() {
  UniqueFd fd(socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (fd.valid()) {
    int one = 1;
    // With TCP_NODELAY set, small control frames leave at once instead of waiting to be merged
    // with later data.
    setsockopt(fd.get(), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  }
  return fd;
}

int WaitCode(WaitResult r) {
  return r == WaitResult::kCancelled ? P2P_ERROR_CONNECT_BREAK : P2P_ERROR_TIME_OUT;
}

}  // namespace

int ConnectTcp(const sockaddr_in& to, Clock::time_point deadline, const CancelToken* cancel,
               uint16_t local_port, UniqueFd* out) {
  UniqueFd fd = NewTcpSocket();
  if (!fd.valid()) return P2P_ERROR_TIME_OUT;
  if (local_port != 0) {
    int one = 1;
    setsockopt(fd.get(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(local_port);
    if (bind(fd.get(), reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0)
      return P2P_ERROR_UDP_PORT_BIND_FAILED;
  }
  // A non-blocking connect normally fails with EINPROGRESS. Its outcome is read from SO_ERROR once
  // the socket turns writable.
  if (connect(fd.get(), reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0) {
    if (errno != EINPROGRESS) return P2P_ERROR_TIME_OUT;
    WaitResult r = WaitFd(fd.get(), POLLOUT, deadline, cancel);
    if (r != WaitResult::kReady) return WaitCode(r);
    int err = 0;
    socklen_t len = sizeof err;
    // Refused and unreachable connections are reported as -3, like a time-out.
    if (getsockopt(fd.get(), SOL_SOCKET, SO_ERROR, &err, &len) != 0 || err != 0)
      return P2P_ERROR_TIME_OUT;
  }
  *out = std::move(fd);
  return 0;
}

UniqueFd ListenTcp(const sockaddr_in& at, int backlog, std::string* error) {
  UniqueFd fd = NewTcpSocket();
  int one = 1;
  if (fd.valid()) setsockopt(fd.get(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  if (!fd.valid() || bind(fd.get(), reinterpret_cast<const sockaddr*>(&at), sizeof at) != 0 ||
      listen(fd.get(), backlog) != 0) {
    if (error) *error = "cannot listen on " + AddressText(at) + ": " + strerror(errno);
    return UniqueFd();
  }
  return fd;
}

UniqueFd AcceptTcp(int listener, sockaddr_in* peer) {
  socklen_t len = sizeof *peer;
  UniqueFd fd(
      accept4(listener, reinterpret_cast<sockaddr*>(peer), &len, SOCK_NONBLOCK | SOCK_CLOEXEC));
  if (fd.valid()) {
    int one = 1;
    setsockopt(fd.get(), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  }
  return fd;
}

int SendAll(int fd, const void* data, size_t size, Clock::time_point deadline,
            const CancelToken* cancel) {
  const char* at = static_cast<const char*>(data);
  while (size > 0) {
    // MSG_NOSIGNAL turns a write to a closed peer into an EPIPE error, reported as -12, instead of
    // a SIGPIPE signal.
    ssize_t n = send(fd, at, size, MSG_NOSIGNAL);
    if (n > 0) {
      at += n;
      size -= static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return P2P_ERROR_SESSION_CLOSED_REMOTE;
    WaitResult r = WaitFd(fd, POLLOUT, deadline, cancel);
    if (r != WaitResult::kReady) return WaitCode(r);
  }
  return 0;
}

int RecvExact(int fd, void* data, size_t size, Clock::time_point deadline,
              const CancelToken* cancel) {
  char* at = static_cast<char*>(data);
  while (size > 0) {
    ssize_t n = recv(fd, at, size, 0);
    if (n > 0) {
      at += n;
      size -= static_cast<size_t>(n);
      continue;
    }
    // An orderly shutdown by the peer gives -12, even in the middle of a message.
    if (n == 0) return P2P_ERROR_SESSION_CLOSED_REMOTE;
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return P2P_ERROR_SESSION_CLOSED_REMOTE;
    WaitResult r = WaitFd(fd, POLLIN, deadline, cancel);
    if (r != WaitResult::kReady) return WaitCode(r);
  }
  return 0;
}

int SendMessage(int fd, Frame type, const std::vector<uint8_t>& payload, Clock::time_point deadline,
                const CancelToken* cancel) {
  // Header and payload go into one buffer and are sent with one SendAll. The channel byte is
  // always 0.
  std::vector<uint8_t> bytes(kWireHeaderBytes + payload.size());
  EncodeHeader({static_cast<uint8_t>(type), 0, static_cast<uint32_t>(payload.size())},
               bytes.data());
  if (!payload.empty()) memcpy(bytes.data() + kWireHeaderBytes, payload.data(), payload.size());
  return SendAll(fd, bytes.data(), bytes.size(), deadline, cancel);
}

int RecvMessage(int fd, Message* message, uint32_t max_payload, Clock::time_point deadline,
                const CancelToken* cancel) {
  uint8_t raw[kWireHeaderBytes];
  int rc = RecvExact(fd, raw, sizeof raw, deadline, cancel);
  if (rc != 0) return rc;
  WireHeader header;
  // The length is checked before the resize, so a header can never make this allocate more than
  // max_payload. The handshake passes 1024.
  if (!DecodeHeader(raw, &header) || header.length > max_payload)
    return P2P_ERROR_SESSION_CLOSED_REMOTE;
  message->type = header.type;
  message->channel = header.channel;
  message->payload.resize(header.length);
  return header.length ? RecvExact(fd, message->payload.data(), header.length, deadline, cancel)
                       : 0;
}

bool WaitUntilAcknowledged(int fd, Clock::time_point deadline) {
  for (;;) {
    int unacknowledged = 0;
    // SIOCOUTQ reports bytes sent but not yet acknowledged. The queue is polled every 2 ms, and an
    // ioctl failure counts as fully acknowledged.
    if (ioctl(fd, SIOCOUTQ, &unacknowledged) != 0 || unacknowledged <= 0) return true;
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

sockaddr_in PeerAddress(int fd) {
  sockaddr_in a{};
  socklen_t len = sizeof a;
  getpeername(fd, reinterpret_cast<sockaddr*>(&a), &len);
  return a;
}

sockaddr_in LocalAddress(int fd) {
  sockaddr_in a{};
  socklen_t len = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  return a;
}

std::string AddressText(const sockaddr_in& address) {
  char ip[INET_ADDRSTRLEN] = "?";
  inet_ntop(AF_INET, &address.sin_addr, ip, sizeof ip);
  return std::string(ip) + ":" + std::to_string(ntohs(address.sin_port));
}

}  // namespace p2p
