#include "transport/relay.h"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "transport/flow_policy.h"

namespace p2p {

namespace {

struct Direction {
  int from;
  int to;
  std::vector<char> buffer = std::vector<char>(kRelayBufferBytes);
  size_t length = 0;  // bytes in the buffer
  size_t offset = 0;  // of which already forwarded
  bool eof = false;   // `from` has ended
  bool done = false;  // ended and everything forwarded; `to` shut for writing
};

bool WouldBlock() { return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR; }

// Moves what it can. A side that resets counts as ended: what it sent before
// is still forwarded. A side that cannot be written to ends the direction.
void Pump(Direction& d, short from_events, short to_events, Clock::time_point* last_traffic) {
  if (d.done) return;
  if (d.length == 0 && !d.eof && from_events) {
    ssize_t n = recv(d.from, d.buffer.data(), d.buffer.size(), 0);
    if (n > 0) {
      d.length = static_cast<size_t>(n);
      d.offset = 0;
      *last_traffic = Clock::now();
    } else if (n == 0 || !WouldBlock()) {
      d.eof = true;
    }
  }
  if (d.length > 0 && to_events) {
    ssize_t n = send(d.to, d.buffer.data() + d.offset, d.length - d.offset, MSG_NOSIGNAL);
    if (n > 0) {
      d.offset += static_cast<size_t>(n);
      if (d.offset == d.length) d.length = d.offset = 0;
    } else if (n < 0 && !WouldBlock()) {
      d.length = d.offset = 0;
      d.eof = true;
    }
  }
  if (d.eof && d.length == 0) {
    shutdown(d.to, SHUT_WR);
    d.done = true;
  }
}

// Before the sockets are closed: consume (and drop) late input and wait for
// both peers to acknowledge what was forwarded to them.
void FinishRelay(int a, int b, const CancelToken& stop) {
  auto deadline = Clock::now() + std::chrono::milliseconds(kRelayLingerMs);
  char scratch[4096];
  for (int fd : {a, b}) {
    while (Clock::now() < deadline && !stop.cancelled()) {
      while (recv(a, scratch, sizeof scratch, 0) > 0) {
      }
      while (recv(b, scratch, sizeof scratch, 0) > 0) {
      }
      if (WaitUntilAcknowledged(fd,
                                std::min(deadline, Clock::now() + std::chrono::milliseconds(20))))
        break;
    }
  }
}

}  // namespace

void RunRelay(int a, int b, const CancelToken& stop) {
  Direction dirs[2] = {{a, b}, {b, a}};
  auto last_traffic = Clock::now();
  Clock::time_point linger_until = Clock::time_point::max();
  for (;;) {
    pollfd fds[5];
    int in_at[2] = {-1, -1}, out_at[2] = {-1, -1};
    int n = 0;
    for (int i = 0; i < 2; ++i) {
      Direction& d = dirs[i];
      if (d.length == 0 && !d.eof) {
        in_at[i] = n;
        fds[n++] = {d.from, POLLIN, 0};
      }
      if (d.length > 0) {
        out_at[i] = n;
        fds[n++] = {d.to, POLLOUT, 0};
      }
    }
    int stop_at = n;
    fds[n++] = {stop.fd(), POLLIN, 0};
    if (poll(fds, static_cast<nfds_t>(n), 1000) < 0 && errno != EINTR) return;
    if (fds[stop_at].revents) return;
    for (int i = 0; i < 2; ++i) {
      short in = in_at[i] >= 0 ? fds[in_at[i]].revents : 0;
      short out = out_at[i] >= 0 ? fds[out_at[i]].revents : 0;
      Pump(dirs[i], in, out, &last_traffic);
    }
    auto now = Clock::now();
    if (dirs[0].done && dirs[1].done) break;
    if ((dirs[0].done || dirs[1].done) && linger_until == Clock::time_point::max())
      linger_until = now + std::chrono::milliseconds(kRelayLingerMs);
    if (now > linger_until || now - last_traffic > std::chrono::seconds(kRelayIdleLimitSec)) break;
  }
  FinishRelay(a, b, stop);
}

}  // namespace p2p
