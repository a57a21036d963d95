/*
 * Runs one device endpoint: Start opens a listening socket, starts a login thread and an acceptor
 * thread, and waits for the first login answer. The login thread logs in to the first server that
 * connects, stores the WAN address the server reports, then serves that connection with
 * heartbeats, wake frames and relay requests. Relay requests are queued under mu_ and handed to
 * the acceptor thread, which joins them and also accepts direct connections; both kinds go through
 * HandleIncoming, which does the handshake and queues the new session id for Accept. Start, Accept
 * and WaitWakeup all wait on changed_, stop_ ends every thread wait, and Close joins both threads
 * before closing the sessions.
 */
#include "transport/device.h"

#include <arpa/inet.h>
#include <poll.h>

#include <system_error>

#include "base/log.h"
#include "transport/flow_policy.h"
#include "transport/handshake.h"
#include "transport/session_registry.h"

namespace p2p {

namespace {

constexpr int kMessageTimeoutMs = 2000;

bool IsLoopback(const std::string& host) {
  sockaddr_in a;
  return ResolveIpv4(host, 0, &a) == 0 && (ntohl(a.sin_addr.s_addr) >> 24) == 127;
}

}  // namespace

// A keep-alive of zero or below becomes 0, and HandleIncoming then uses the viewer's value
// instead; larger values are capped at kMaxSessAliveSec. start_asleep 0 means the device starts
// awake.
Device::Device(const P2pDeviceConfig& config, std::vector<P2pServerAddress> servers)
    : id_(config.device_id),
      servers_(std::move(servers)),
      max_sessions_(config.max_sessions),
      direct_reachable_(config.direct_reachable != 0),
      keep_alive_sec_(config.keep_alive_sec > 0 ? std::min(config.keep_alive_sec, kMaxSessAliveSec)
                                                : 0),
      awake_(config.start_asleep == 0) {}

Device::~Device() { Close(); }

int Device::Start() {
  // A device whose server is on this host listens on loopback only.
  sockaddr_in at{};
  at.sin_family = AF_INET;
  // front() needs at least one server in servers_.
  at.sin_addr.s_addr = htonl(IsLoopback(servers_.front().host) ? INADDR_LOOPBACK : INADDR_ANY);
  std::string error;
  // The port in at is 0, so the system picks one; it is read back below and sent in every login.
  listener_ = ListenTcp(at, 16, &error);
  if (!listener_.valid()) {
    LogPrint(LOG_ERROR, stderr, "P2pDeviceOpen", "%s\n", error.c_str());
    return P2P_ERROR_UDP_PORT_BIND_FAILED;
  }
  listen_port_ = ntohs(LocalAddress(listener_.get()).sin_port);
  try {
    login_thread_ = std::thread(&Device::LoginLoop, this);
    acceptor_thread_ = std::thread(&Device::AcceptorLoop, this);
  } catch (const std::system_error&) {
    // Close joins whichever thread did start before the error is returned.
    Close();
    return P2P_ERROR_FAIL_TO_CREATE_THREAD;
  }
  std::unique_lock lock(mu_);
  // Only the two refusals make Start fail; a timeout here, or P2P_ERROR_TIME_OUT from a failed
  // first round, still returns 0 while the login thread keeps retrying.
  changed_.wait_for(lock, std::chrono::milliseconds(kDeviceOpenWaitMs),
                    [this] { return login_result_ != 1; });
  int result = login_result_;
  lock.unlock();
  if (result == P2P_ERROR_INVALID_ID || result == P2P_ERROR_INVALID_PREFIX) {
    Close();
    return result;
  }
  return 0;
}

void Device::SetLoginResult(int result) {
  std::lock_guard lock(mu_);
  login_result_ = result;
  changed_.notify_all();
}

// --- login ----------------------------------------------------------------------

void Device::LoginLoop() {
  while (!stop_.cancelled()) {
    UniqueFd fd;
    int rc = P2P_ERROR_TIME_OUT;
    // Servers are tried in order; rc stays P2P_ERROR_TIME_OUT if none resolves, and the loop stops
    // at the first connect or at a P2P_ERROR_CONNECT_BREAK.
    for (const P2pServerAddress& server : servers_) {
      sockaddr_in address;
      if (ResolveIpv4(server.host, server.port, &address) != 0) continue;
      rc = ConnectTcp(address, DeadlineAfterMs(kServerConnectTimeoutMs), &stop_, 0, &fd);
      if (rc == 0 || rc == P2P_ERROR_CONNECT_BREAK) break;
    }
    if (rc == 0) {
      bool awake;
      {
        std::lock_guard lock(mu_);
        awake = awake_;
      }
      ByteWriter w;
      w.Str(id_).U16(listen_port_).U8(direct_reachable_ ? 1 : 0).U8(awake ? 1 : 0);
      auto deadline = DeadlineAfterMs(kMessageTimeoutMs);
      Message m;
      rc = SendMessage(fd.get(), Frame::kLogin, w.bytes(), deadline, &stop_);
      if (rc == 0) rc = RecvMessage(fd.get(), &m, kMaxControlMessageBytes, deadline, &stop_);
      // The reply is parsed even when the send or receive failed; the payload is then empty,
      // r.ok() is false and the check below rejects it.
      ByteReader r(m.payload);
      int result = r.I32();
      sockaddr_in wan{};
      wan.sin_family = AF_INET;
      wan.sin_addr.s_addr = htonl(r.U32());
      wan.sin_port = htons(r.U16());
      if (rc == 0 && m.type == static_cast<uint8_t>(Frame::kLoginAck) && r.ok()) {
        if (result == P2P_ERROR_INVALID_ID || result == P2P_ERROR_INVALID_PREFIX) {
          LogPrint(LOG_ERROR, stderr, "P2pDeviceOpen", "%s: login refused (%d)\n", id_.c_str(),
                   result);
          SetLoginResult(result);
          return;  // retrying cannot help
        }
        if (result == 0) {
          {
            std::lock_guard lock(mu_);
            wan_ = wan;
          }
          SetLoginResult(0);
          RunLoggedIn(fd.get());
          // When the login connection ends, the loop logs in again at once, without the retry
          // pause.
          continue;
        }
      }
    }
    {
      std::lock_guard lock(mu_);
      // Only the first failure is reported, so Start stops waiting; a 0 from an earlier login is
      // kept.
      if (login_result_ == 1) {
        login_result_ = P2P_ERROR_TIME_OUT;
        changed_.notify_all();
      }
    }
    // Waiting on stop_ makes the retry pause end early when Close cancels it.
    pollfd p{stop_.fd(), POLLIN, 0};
    poll(&p, 1, kDeviceLoginRetryMs);
  }
}

int Device::SendHeartbeat(int fd) {
  bool awake;
  {
    std::lock_guard lock(mu_);
    awake = awake_;
  }
  ByteWriter w;
  w.U8(awake ? 1 : 0);
  return SendMessage(fd, Frame::kHeartbeat, w.bytes(), DeadlineAfterMs(kMessageTimeoutMs), &stop_);
}

void Device::RunLoggedIn(int fd) {
  auto next_heartbeat = Clock::now() + std::chrono::milliseconds(kDeviceHeartbeatMs);
  auto last_heard = Clock::now();
  // The relay orders keep this login server's address, so each relay join goes back to the server
  // that asked for it.
  const sockaddr_in server = PeerAddress(fd);
  for (;;) {
    auto wait_ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(next_heartbeat - Clock::now())
            .count();
    pollfd fds[3] = {{fd, POLLIN, 0}, {stop_.fd(), POLLIN, 0}, {login_poke_.fd(), POLLIN, 0}};
    // The timeout is the time left until the next heartbeat, clamped to 0 once it is due.
    poll(fds, 3, static_cast<int>(std::max<int64_t>(0, wait_ms)));
    if (fds[1].revents) return;
    if (fds[2].revents) {
      login_poke_.Reset();
      // An awake change sends an extra heartbeat at once and leaves the regular schedule as it
      // was.
      if (SendHeartbeat(fd) != 0) return;
    }
    if (fds[0].revents) {
      Message m;
      if (RecvMessage(fd, &m, kMaxControlMessageBytes, DeadlineAfterMs(kMessageTimeoutMs),
                      &stop_) != 0)
        return;
      last_heard = Clock::now();
      ByteReader r(m.payload);
      if (m.type == static_cast<uint8_t>(Frame::kWake)) {
        std::lock_guard lock(mu_);
        wake_pending_ = true;
        changed_.notify_all();
      } else if (m.type == static_cast<uint8_t>(Frame::kRelayOpen)) {
        uint64_t token = r.U64();
        if (r.ok()) {
          std::lock_guard lock(mu_);
          relay_orders_.push_back({token, server});
          acceptor_poke_.Cancel();
        }
      }
    }
    if (Clock::now() >= next_heartbeat) {
      if (SendHeartbeat(fd) != 0) return;
      next_heartbeat = Clock::now() + std::chrono::milliseconds(kDeviceHeartbeatMs);
    }
    // Only messages received from the server reset last_heard, so the connection is dropped after
    // kDeviceSilentLimitMs without any, and LoginLoop then logs in again.
    if (Clock::now() - last_heard > std::chrono::milliseconds(kDeviceSilentLimitMs)) return;
  }
}

// --- sessions -------------------------------------------------------------------

void Device::AcceptorLoop() {
  for (;;) {
    pollfd fds[3] = {
        {listener_.get(), POLLIN, 0}, {stop_.fd(), POLLIN, 0}, {acceptor_poke_.fd(), POLLIN, 0}};
    poll(fds, 3, 1000);
    if (fds[1].revents) return;
    if (fds[2].revents) {
      acceptor_poke_.Reset();
      std::deque<RelayOrder> orders;
      {
        std::lock_guard lock(mu_);
        // The orders are taken out under the lock and joined without it, because each join
        // connects and handshakes.
        orders.swap(relay_orders_);
      }
      for (const RelayOrder& order : orders) JoinRelay(order);
    }
    if (fds[0].revents) {
      // Accepts repeat until AcceptTcp gives an invalid fd, so one wakeup takes every connection
      // waiting on the listener.
      for (;;) {
        sockaddr_in peer;
        UniqueFd fd = AcceptTcp(listener_.get(), &peer);
        if (!fd.valid()) break;
        bool blocked;
        {
          std::lock_guard lock(mu_);
          blocked = block_direct_;
        }
        // With direct connections blocked, an accepted fd is dropped without a handshake; relay
        // joins are not affected.
        if (!blocked) HandleIncoming(std::move(fd), 0);
      }
    }
  }
}

void Device::JoinRelay(const RelayOrder& order) {
  UniqueFd fd;
  if (ConnectTcp(order.server, DeadlineAfterMs(kServerConnectTimeoutMs), &stop_, 0, &fd) != 0)
    return;
  ByteWriter w;
  w.U64(order.token).Str(id_);
  if (SendMessage(fd.get(), Frame::kRelayJoin, w.bytes(), DeadlineAfterMs(kMessageTimeoutMs),
                  &stop_) != 0)
    return;
  // Mode 1 marks a relayed session; direct connections pass 0.
  HandleIncoming(std::move(fd), 1);
}

// The caller must hold mu_; ids that are no longer found, and sessions that are found but no
// longer alive, are not counted.
int Device::CountLiveSessionsLocked() {
  int live = 0;
  for (int id : sessions_) {
    std::shared_ptr<Session> session = FindSession(id);
    if (session && session->alive()) ++live;
  }
  return live;
}

void Device::HandleIncoming(UniqueFd fd, uint8_t mode) {
  Hello hello;
  // One deadline covers both ReadHello and SendWelcome.
  auto deadline = DeadlineAfterMs(kHandshakeTimeoutMs);
  if (ReadHello(fd.get(), deadline, &stop_, &hello) != 0) return;
  Welcome welcome{0, keep_alive_sec_, kChannelWindowBytes};
  sockaddr_in wan;
  {
    std::lock_guard lock(mu_);
    wan = wan_;
    // The checks run in order, wrong id, then asleep, then full. Even a refusal is sent in the
    // welcome so the viewer learns the reason.
    if (hello.device_id != id_) {
      welcome.result = P2P_ERROR_INVALID_ID;
    } else if (!awake_) {
      welcome.result = P2P_ERROR_DEVICE_NOT_ONLINE;
    } else {
      // Forget sessions that are gone, then count the live ones.
      std::erase_if(sessions_, [](int id) { return FindSession(id) == nullptr; });
      // With max_sessions_ 2, one live session and one dead one, the count is 1 and the new
      // session is accepted.
      if (CountLiveSessionsLocked() >= max_sessions_) welcome.result = P2P_ERROR_MAX_SESSION;
    }
  }
  if (SendWelcome(fd.get(), welcome, deadline, &stop_) != 0 || welcome.result != 0) {
    if (welcome.result != 0)
      LogPrint(LOG_DETAIL, nullptr, "P2pDeviceAccept", "%s: session refused (%d)\n", id_.c_str(),
               welcome.result);
    return;
  }
  // The device's own keep-alive wins when set; otherwise the viewer's value is used.
  int own_alive = keep_alive_sec_ ? keep_alive_sec_ : hello.alive_sec;
  SessionParams params;
  params.fd = std::move(fd);
  params.is_device = true;
  params.mode = mode;
  params.device_id = id_;
  params.wan = wan;
  params.alive_ms = own_alive * 1000;
  params.ping_interval_ms = PingIntervalMs(own_alive, hello.alive_sec);
  params.peer_window = hello.window;
  params.connect_flags = hello.flags;
  int session = AddSession(std::make_shared<Session>(std::move(params)));
  if (session < 0) return;
  std::lock_guard lock(mu_);
  // The id goes into sessions_ so Close can close it, and into pending_ for Accept; the notify
  // wakes a waiting Accept.
  sessions_.push_back(session);
  pending_.emplace_back(session, hello.flags);
  changed_.notify_all();
}

// --- calls ----------------------------------------------------------------------

int Device::Accept(uint32_t timeout_ms, uint8_t* flags) {
  std::unique_lock lock(mu_);
  changed_.wait_for(lock, std::chrono::milliseconds(timeout_ms),
                    [this] { return !pending_.empty() || accept_break_ || closed_; });
  // A break or close is checked before the queue, so it wins even when sessions are waiting. Only
  // accept_break_ is cleared; closed_ stays set, so every later call returns
  // P2P_ERROR_LISTEN_BREAK.
  if (accept_break_ || closed_) {
    accept_break_ = false;
    return P2P_ERROR_LISTEN_BREAK;
  }
  if (pending_.empty()) return P2P_ERROR_TIME_OUT;
  auto [session, viewer_flags] = pending_.front();
  pending_.pop_front();
  if (flags) *flags = viewer_flags;
  return session;
}

void Device::Break() {
  std::lock_guard lock(mu_);
  accept_break_ = true;
  // One Break ends both one Accept and one WaitWakeup.
  wake_break_ = true;
  changed_.notify_all();
}

int Device::WaitWakeup(uint32_t timeout_ms) {
  std::unique_lock lock(mu_);
  changed_.wait_for(lock, std::chrono::milliseconds(timeout_ms),
                    [this] { return wake_pending_ || wake_break_ || closed_; });
  if (wake_break_ || closed_) {
    wake_break_ = false;
    return P2P_ERROR_LISTEN_BREAK;
  }
  // Several wake frames that arrive before a wait are reported as a single wakeup.
  if (!wake_pending_) return P2P_ERROR_TIME_OUT;
  wake_pending_ = false;
  return 0;
}

void Device::SetAwake(bool awake) {
  std::lock_guard lock(mu_);
  // Only a real change pokes the login thread into sending a heartbeat; a device that is not
  // logged in sends the new state with its next login.
  if (awake_ == awake) return;
  awake_ = awake;
  login_poke_.Cancel();
}

void Device::BlockDirect(bool blocked) {
  std::lock_guard lock(mu_);
  block_direct_ = blocked;
}

void Device::Close() {
  std::lock_guard close_lock(close_mu_);
  // close_mu_ makes a second or concurrent Close return without doing anything.
  if (closed_threads_) return;
  closed_threads_ = true;
  {
    std::lock_guard lock(mu_);
    closed_ = true;
    changed_.notify_all();
  }
  // closed_ is set and waiters are woken first; stop_ is then cancelled so both threads leave
  // their polls before they are joined.
  stop_.Cancel();
  if (login_thread_.joinable()) login_thread_.join();
  if (acceptor_thread_.joinable()) acceptor_thread_.join();
  listener_.reset();
  std::vector<int> sessions;
  {
    std::lock_guard lock(mu_);
    // The ids are taken under the lock and closed outside it; clearing pending_ means sessions
    // queued but never accepted are closed as well.
    sessions.swap(sessions_);
    pending_.clear();
  }
  for (int id : sessions)
    if (std::shared_ptr<Session> session = TakeSession(id)) session->Close();
}

}  // namespace p2p
