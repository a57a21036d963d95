// One thread per connection (bounded by kMaxServerConnections). A connection's
// first frame says what it is: a device's login (kept open: heartbeats, and
// the server's wake-up and relay requests), a viewer's lookup (followed, when
// the direct attempt is not possible or fails, by a relay request, after
// which the same thread relays the session), a device joining a relay, or a
// probe. Only a device connection's own thread writes to it: other threads
// leave messages in its outbox.
#include "transport/p2p_server.h"

#include <arpa/inet.h>
#include <poll.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <list>
#include <map>
#include <mutex>
#include <random>
#include <system_error>
#include <thread>

#include "base/log.h"
#include "transport/flow_policy.h"
#include "transport/net.h"
#include "transport/p2p_api.h"
#include "transport/relay.h"
#include "transport/wire.h"

using namespace p2p;

namespace {

constexpr int kMessageTimeoutMs = 2000;
// After its lookup, a viewer tries the device directly; it has this long to
// come back for the relay.
constexpr int kViewerFollowUpMs = 20000;
// Device records kept (online, or offline but seen recently); beyond it the
// oldest offline records are forgotten, and new logins refused when all are online.
constexpr size_t kMaxKnownDevices = 10000;

}  // namespace

// Shared state behind the public P2pServer: one accept thread plus one thread per connection, all
// meeting under mu_; device connections are reached only through their Conn outbox, and relays
// pair a viewer thread with a device socket handed over through pending_relays_.
class P2pServer::Impl {
 public:
  bool Start(const P2pServerOptions& options, std::string* error);
  void Stop();
  int port() const;
  int OnlineDeviceCount() const;

 private:
  // Owned by conns_ until its thread has ended and been joined, so a DeviceEntry or PostLocked can
  // point at it while its thread runs; ServeDevice clears any entry pointing at it before done is
  // set.
  struct Conn {
    UniqueFd fd;
    sockaddr_in peer{};
    std::thread thread;
    // Set last, after the socket is closed, so ReapFinished can join the thread without blocking
    // for long.
    std::atomic<bool> done{false};
    // Cancelled by PostLocked to wake the device thread's poll; FlushOutbox resets it.
    CancelToken outbox_ready;
    std::deque<Message> outbox;  // guarded by Impl::mu_
  };
  struct DeviceEntry {
    bool online = false;
    Clock::time_point last_seen;
    sockaddr_in address{};  // where the device listens
    bool direct = false;
    bool awake = true;
    Conn* conn = nullptr;  // its login connection while online
  };
  // What a device's login says.
  struct DeviceLogin {
    std::string id;
    uint16_t listen_port = 0;
    bool direct = false;
    bool awake = true;
  };
  // Keyed by a random token in pending_relays_; SetUpRelay creates it and waits, JoinRelay fills
  // device_fd.
  struct PendingRelay {
    std::string device_id;
    UniqueFd device_fd;  // set when the device joined
  };

  void AcceptLoop();
  void AcceptNew();
  void ReapFinished();
  void ServeConnection(Conn* conn);
  void ServeDevice(Conn* conn, const Message& login);
  // 0, or the refusal (no room for another device).
  int RegisterDevice(Conn* conn, const DeviceLogin& login);
  bool SendLoginAck(Conn* conn, int result);
  // While the device stays: heartbeats answered, the outbox sent; returns
  // when it falls silent, the connection breaks, a newer login replaces it
  // or the server stops.
  void KeepDevice(Conn* conn, const std::string& id);
  bool FlushOutbox(Conn* conn);
  // False when a newer login replaced this one or the answer failed.
  bool AnswerHeartbeat(Conn* conn, const std::string& id, const Message& beat,
                       Clock::time_point heard);
  void MarkLoggedOut(Conn* conn, const std::string& id);
  void ServeViewer(Conn* conn, const Message& lookup);
  void JoinRelay(Conn* conn, const Message& join);
  void AnswerProbe(Conn* conn);
  int CheckId(const std::string& id) const;
  int FindDeviceLocked(std::unique_lock<std::mutex>& lock, const std::string& id, uint8_t flags,
                       DeviceEntry* found);
  int SetUpRelay(const std::string& id, UniqueFd* device_fd);
  void PostLocked(Conn* conn, Frame type, std::vector<uint8_t> payload);
  bool RoomForDeviceLocked(const std::string& id);

  P2pServerOptions options_;
  UniqueFd listener_;
  std::atomic<int> port_{0};
  CancelToken stop_;
  std::thread accept_thread_;
  // Kept apart from mu_ so Stop can hold it while joining threads that themselves take mu_.
  std::mutex run_mu_;  // serialises Start and Stop; guards running_
  bool running_ = false;

  mutable std::mutex mu_;            // guards everything below
  std::condition_variable changed_;  // device state, relay joins, stopping
  bool stopping_ = false;
  std::list<std::unique_ptr<Conn>> conns_;
  std::map<std::string, DeviceEntry> devices_;
  std::map<uint64_t, PendingRelay> pending_relays_;
  // Counts a relay from its setup in SetUpRelay until ServeViewer's relay ends or the setup fails,
  // and is checked against relay_capacity.
  int relays_in_use_ = 0;
  std::mt19937_64 token_source_{std::random_device{}()};
};

// --- start and stop ---------------------------------------------------------------

bool P2pServer::Impl::Start(const P2pServerOptions& options, std::string* error) {
  // Held for the whole call, so a concurrent Stop waits until the server is either fully started
  // or not started.
  std::lock_guard run_lock(run_mu_);
  if (running_) {
    if (error) *error = "the server already runs";
    return false;
  }
  sockaddr_in at;
  if (options.port < 0 || options.port > 65535 ||
      ResolveIpv4(options.host, options.port, &at) != 0) {
    if (error) *error = "bad listen address " + options.host + ":" + std::to_string(options.port);
    return false;
  }
  listener_ = ListenTcp(at, 64, error);
  if (!listener_.valid()) return false;
  // Read back from the socket, so port 0 yields the ephemeral port the system chose.
  port_ = ntohs(LocalAddress(listener_.get()).sin_port);
  options_ = options;
  // A previous Stop left the token cancelled; without this reset every poll would return at once.
  stop_.Reset();
  {
    std::lock_guard lock(mu_);
    stopping_ = false;
  }
  // If the thread cannot start, the listener is closed and running_ stays false, so a later Start
  // can retry.
  try {
    accept_thread_ = std::thread(&Impl::AcceptLoop, this);
  } catch (const std::system_error& e) {
    listener_.reset();
    if (error) *error = e.what();
    return false;
  }
  running_ = true;
  LogPrint(LOG_MILESTONE, nullptr, "P2pServer::Start", "P2P server listening on %s:%d\n",
           options.host.c_str(), port_.load());
  return true;
}

void P2pServer::Impl::Stop() {
  std::lock_guard run_lock(run_mu_);
  if (!running_) return;
  running_ = false;
  {
    std::lock_guard lock(mu_);
    stopping_ = true;
    changed_.notify_all();
  }
  stop_.Cancel();
  // Joined before the connection list is taken, so AcceptNew cannot add a connection after the
  // swap.
  accept_thread_.join();
  listener_.reset();
  std::list<std::unique_ptr<Conn>> conns;
  {
    std::lock_guard lock(mu_);
    conns.swap(conns_);
  }
  for (auto& conn : conns) conn->thread.join();
  // Cleared only after every connection thread has ended, so no DeviceEntry still points at a
  // Conn.
  std::lock_guard lock(mu_);
  devices_.clear();
  pending_relays_.clear();
  relays_in_use_ = 0;
  port_ = 0;
}

int P2pServer::Impl::port() const { return port_; }

int P2pServer::Impl::OnlineDeviceCount() const {
  std::lock_guard lock(mu_);
  // Remembered offline records are kept in devices_ but not counted.
  return static_cast<int>(std::count_if(devices_.begin(), devices_.end(),
                                        [](const auto& entry) { return entry.second.online; }));
}

void P2pServer::Impl::AcceptLoop() {
  for (;;) {
    pollfd fds[2] = {{listener_.get(), POLLIN, 0}, {stop_.fd(), POLLIN, 0}};
    // The 500 ms timeout lets finished connections be reaped even while no one connects.
    poll(fds, 2, 500);
    if (fds[1].revents) return;
    ReapFinished();
    if (fds[0].revents) AcceptNew();
  }
}

void P2pServer::Impl::AcceptNew() {
  // Accepts until AcceptTcp returns no socket, draining every pending connection per wake-up.
  for (;;) {
    sockaddr_in peer;
    UniqueFd fd = AcceptTcp(listener_.get(), &peer);
    if (!fd.valid()) return;
    std::lock_guard lock(mu_);
    // Continuing drops the accepted UniqueFd, which closes the socket.
    if (conns_.size() >= static_cast<size_t>(kMaxServerConnections)) continue;  // dropped: too busy
    auto conn = std::make_unique<Conn>();
    conn->fd = std::move(fd);
    conn->peer = peer;
    Conn* raw = conn.get();
    try {
      // Started while mu_ is held; the new thread cannot touch shared state before the Conn is in
      // conns_.
      raw->thread = std::thread(&Impl::ServeConnection, this, raw);
    } catch (const std::system_error&) {
      // The Conn and its socket are destroyed at the end of this iteration.
      continue;
    }
    conns_.push_back(std::move(conn));
  }
}

void P2pServer::Impl::ReapFinished() {
  std::list<std::unique_ptr<Conn>> finished;
  {
    std::lock_guard lock(mu_);
    for (auto it = conns_.begin(); it != conns_.end();) {
      auto next = std::next(it);
      // Splicing moves the node without destroying the Conn, so it stays alive until its thread is
      // joined outside the lock.
      if ((*it)->done) finished.splice(finished.end(), conns_, it);
      it = next;
    }
  }
  for (auto& conn : finished) conn->thread.join();
}

void P2pServer::Impl::ServeConnection(Conn* conn) {
  Message first;
  // A connection that says nothing within the first-message timeout, or sends an unknown frame
  // type, is just closed.
  if (RecvMessage(conn->fd.get(), &first, kMaxControlMessageBytes,
                  DeadlineAfterMs(kFirstMessageTimeoutMs), &stop_) == 0) {
    switch (static_cast<Frame>(first.type)) {
      case Frame::kLogin:
        ServeDevice(conn, first);
        break;
      case Frame::kLookup:
        ServeViewer(conn, first);
        break;
      case Frame::kRelayJoin:
        JoinRelay(conn, first);
        break;
      case Frame::kProbe:
        AnswerProbe(conn);
        break;
      default:
        break;
    }
  }
  // For a relay join the socket was already moved away by JoinRelay, so this reset closes nothing
  // and the relay keeps it.
  conn->fd.reset();
  conn->done = true;
}

int P2pServer::Impl::CheckId(const std::string& id) const {
  if (!IsValidDeviceId(id)) return P2P_ERROR_INVALID_ID;
  const auto& prefixes = options_.accepted_prefixes;
  // An empty prefix list accepts every valid id.
  if (!prefixes.empty() &&
      std::find(prefixes.begin(), prefixes.end(), DeviceIdPrefix(id)) == prefixes.end())
    return P2P_ERROR_INVALID_PREFIX;
  return 0;
}

void P2pServer::Impl::PostLocked(Conn* conn, Frame type, std::vector<uint8_t> payload) {
  Message m;
  m.type = static_cast<uint8_t>(type);
  m.payload = std::move(payload);
  conn->outbox.push_back(std::move(m));
  // Cancelling the token makes its fd readable, which wakes KeepDevice's poll on the device's own
  // thread.
  conn->outbox_ready.Cancel();
}

// --- devices ----------------------------------------------------------------------

bool P2pServer::Impl::RoomForDeviceLocked(const std::string& id) {
  // An id already known reuses its record, so re-logins are always accepted.
  if (devices_.count(id) || devices_.size() < kMaxKnownDevices) return true;
  // First pass: forget offline records older than offline_after_sec; for example, with 300 s, one
  // offline for 400 s is erased, one offline for 100 s is kept.
  auto stale = Clock::now() - std::chrono::seconds(options_.offline_after_sec);
  std::erase_if(devices_, [&](const auto& entry) {
    return !entry.second.online && entry.second.last_seen < stale;
  });
  if (devices_.size() < kMaxKnownDevices) return true;
  // Second pass: if still full, forget the single offline record seen longest ago; when every
  // record is online there is nothing to forget and the login is refused.
  auto oldest = devices_.end();
  for (auto it = devices_.begin(); it != devices_.end(); ++it)
    if (!it->second.online &&
        (oldest == devices_.end() || it->second.last_seen < oldest->second.last_seen))
      oldest = it;
  if (oldest == devices_.end()) return false;
  devices_.erase(oldest);
  return true;
}

int P2pServer::Impl::RegisterDevice(Conn* conn, const DeviceLogin& login) {
  std::lock_guard lock(mu_);
  // The refusal is reported to the device as P2P_ERROR_TIME_OUT in its login ack.
  if (!RoomForDeviceLocked(login.id)) return P2P_ERROR_TIME_OUT;
  DeviceEntry& entry = devices_[login.id];
  entry.online = true;
  entry.last_seen = Clock::now();
  entry.address = conn->peer;
  // The device's public IPv4 address as seen by the server, combined with the port the device says
  // it listens on.
  entry.address.sin_port = htons(login.listen_port);
  entry.direct = login.direct;
  entry.awake = login.awake;
  entry.conn = conn;  // a newer login replaces an older one
  changed_.notify_all();
  return 0;
}

bool P2pServer::Impl::SendLoginAck(Conn* conn, int result) {
  ByteWriter w;
  // The ack also tells the device its own address and port as seen by the server.
  w.I32(result).U32(ntohl(conn->peer.sin_addr.s_addr)).U16(ntohs(conn->peer.sin_port));
  return SendMessage(conn->fd.get(), Frame::kLoginAck, w.bytes(),
                     DeadlineAfterMs(kMessageTimeoutMs), &stop_) == 0;
}

bool P2pServer::Impl::FlushOutbox(Conn* conn) {
  // Reset before taking the outbox: a post arriving after the swap cancels the token again, so the
  // next poll still wakes; resetting after the swap could leave such a message unsent.
  conn->outbox_ready.Reset();
  std::deque<Message> outbox;
  {
    std::lock_guard lock(mu_);
    outbox.swap(conn->outbox);
  }
  for (const Message& m : outbox) {
    if (SendMessage(conn->fd.get(), static_cast<Frame>(m.type), m.payload,
                    DeadlineAfterMs(kMessageTimeoutMs), &stop_) != 0)
      return false;
  }
  return true;
}

bool P2pServer::Impl::AnswerHeartbeat(Conn* conn, const std::string& id, const Message& beat,
                                      Clock::time_point heard) {
  ByteReader r(beat.payload);
  // A heartbeat without the awake byte leaves r not ok, so the stored awake flag is kept but the
  // heartbeat is still answered.
  const bool now_awake = r.U8() != 0;
  {
    std::lock_guard lock(mu_);
    DeviceEntry& entry = devices_[id];
    if (entry.conn != conn) return false;  // replaced by a newer login
    entry.last_seen = heard;
    if (r.ok()) entry.awake = now_awake;
    // Wakes FindDeviceLocked waiting for a sleeping device to report itself awake.
    changed_.notify_all();
  }
  return SendMessage(conn->fd.get(), Frame::kHeartbeat, {}, DeadlineAfterMs(kMessageTimeoutMs),
                     &stop_) == 0;
}

void P2pServer::Impl::KeepDevice(Conn* conn, const std::string& id) {
  const int fd = conn->fd.get();
  auto last_heard = Clock::now();
  for (;;) {
    pollfd fds[3] = {
        {fd, POLLIN, 0}, {stop_.fd(), POLLIN, 0}, {conn->outbox_ready.fd(), POLLIN, 0}};
    // The half-second timeout keeps the silence check below running even when nothing arrives.
    poll(fds, 3, 500);
    if (fds[1].revents) return;
    if (fds[2].revents && !FlushOutbox(conn)) return;
    if (fds[0].revents) {
      Message m;
      if (RecvMessage(fd, &m, kMaxControlMessageBytes, DeadlineAfterMs(kMessageTimeoutMs),
                      &stop_) != 0)
        return;
      // Any frame from the device counts as a sign of life, not only heartbeats.
      last_heard = Clock::now();
      if (m.type == static_cast<uint8_t>(Frame::kHeartbeat) &&
          !AnswerHeartbeat(conn, id, m, last_heard))
        return;
    }
    if (Clock::now() - last_heard > std::chrono::milliseconds(kDeviceSilentLimitMs)) return;
  }
}

void P2pServer::Impl::MarkLoggedOut(Conn* conn, const std::string& id) {
  std::lock_guard lock(mu_);
  auto it = devices_.find(id);
  // When a newer login replaced this connection, its record stays online and pointing at the newer
  // one.
  if (it == devices_.end() || it->second.conn != conn) return;  // a newer login holds it
  it->second.online = false;
  it->second.conn = nullptr;
  it->second.last_seen = Clock::now();
  changed_.notify_all();
  LogPrint(LOG_MILESTONE, nullptr, "P2pServer::ServeDevice", "%s logged out\n", id.c_str());
}

void P2pServer::Impl::ServeDevice(Conn* conn, const Message& login) {
  ByteReader r(login.payload);
  DeviceLogin device;
  device.id = r.Str();
  device.listen_port = r.U16();
  device.direct = r.U8() != 0;
  device.awake = r.U8() != 0;
  // A malformed login is closed without an answer.
  if (!r.ok()) return;
  int result = CheckId(device.id);
  if (result == 0) result = RegisterDevice(conn, device);
  const bool acknowledged = SendLoginAck(conn, result);
  if (!acknowledged || result != 0) {
    if (result == 0) {  // registered, but the device never heard so
      std::lock_guard lock(mu_);
      DeviceEntry& entry = devices_[device.id];
      // Resets to offline with last_seen now and conn null, so viewers within offline_after_sec
      // get P2P_ERROR_TIME_OUT instead of not-online.
      if (entry.conn == conn) entry = DeviceEntry{false, Clock::now()};
    }
    return;
  }
  LogPrint(LOG_MILESTONE, nullptr, "P2pServer::ServeDevice", "%s logged in from %s%s\n",
           device.id.c_str(), AddressText(conn->peer).c_str(),
           device.direct ? "" : " (relay only)");
  KeepDevice(conn, device.id);
  MarkLoggedOut(conn, device.id);
}

// --- viewers ----------------------------------------------------------------------

int P2pServer::Impl::FindDeviceLocked(std::unique_lock<std::mutex>& lock, const std::string& id,
                                      uint8_t flags, DeviceEntry* found) {
  // Takes the caller's lock because it may wait on changed_, which releases mu_ meanwhile.
  auto it = devices_.find(id);
  auto stale = Clock::now() - std::chrono::seconds(options_.offline_after_sec);
  // With offline_after_sec 300: never seen or offline for 400 s gives P2P_ERROR_DEVICE_NOT_ONLINE;
  // offline for 100 s gives P2P_ERROR_TIME_OUT.
  if (it == devices_.end() || (!it->second.online && it->second.last_seen < stale))
    return P2P_ERROR_DEVICE_NOT_ONLINE;
  if (!it->second.online) return P2P_ERROR_TIME_OUT;  // seen lately, gone now
  if (!it->second.awake) {
    if (!(flags & P2P_CONNECT_WAKE_UP)) return P2P_ERROR_DEVICE_NOT_ONLINE;  // asleep
    PostLocked(it->second.conn, Frame::kWake, {});
    auto awake_or_gone = [&] {
      auto now_it = devices_.find(id);
      return stopping_ || now_it == devices_.end() || !now_it->second.online ||
             now_it->second.awake;
    };
    // Returns as soon as a heartbeat reports the device awake, it logs out, or the server stops;
    // otherwise after wake_timeout_ms.
    changed_.wait_for(lock, std::chrono::milliseconds(options_.wake_timeout_ms), awake_or_gone);
    // Looked up again because the map may have changed while the lock was released during the
    // wait.
    it = devices_.find(id);
    if (stopping_ || it == devices_.end() || !it->second.online || !it->second.awake)
      return P2P_ERROR_TIME_OUT;
  }
  *found = it->second;
  return 0;
}

int P2pServer::Impl::SetUpRelay(const std::string& id, UniqueFd* device_fd) {
  std::unique_lock lock(mu_);
  // A capacity of 0 or less means no relay service at all.
  if (options_.relay_capacity <= 0 || relays_in_use_ >= options_.relay_capacity)
    return P2P_ERROR_NO_RELAY_SERVER_AVAILABLE;
  auto it = devices_.find(id);
  if (it == devices_.end() || !it->second.online) return P2P_ERROR_TIME_OUT;
  uint64_t token = token_source_();
  pending_relays_[token].device_id = id;
  ++relays_in_use_;
  ByteWriter w;
  w.U64(token);
  // Asks the device, through its login connection, to open a new connection and join with this
  // token.
  PostLocked(it->second.conn, Frame::kRelayOpen, std::move(w.bytes()));
  // The device's join arrives on another connection thread, which fills device_fd in JoinRelay and
  // notifies.
  changed_.wait_for(lock, std::chrono::milliseconds(kRelayJoinTimeoutMs),
                    [&] { return stopping_ || pending_relays_[token].device_fd.valid(); });
  *device_fd = std::move(pending_relays_[token].device_fd);
  pending_relays_.erase(token);
  if (!device_fd->valid()) {
    // The slot is given back here only on failure; on success ServeViewer releases it when the
    // relay ends.
    --relays_in_use_;
    return P2P_ERROR_TIME_OUT;
  }
  return 0;
}

void P2pServer::Impl::ServeViewer(Conn* conn, const Message& lookup) {
  ByteReader r(lookup.payload);
  std::string id = r.Str();
  uint8_t flags = r.U8();
  if (!r.ok()) return;
  const int fd = conn->fd.get();
  int result = CheckId(id);
  DeviceEntry device;
  if (result == 0) {
    std::unique_lock lock(mu_);
    result = FindDeviceLocked(lock, id, flags, &device);
  }
  ByteWriter w;
  // On failure the default DeviceEntry is sent, so the address, port and direct flag are zero.
  w.I32(result).U32(ntohl(device.address.sin_addr.s_addr)).U16(ntohs(device.address.sin_port));
  w.U8(device.direct ? 1 : 0)
      .U32(ntohl(conn->peer.sin_addr.s_addr))
      .U16(ntohs(conn->peer.sin_port));
  if (SendMessage(fd, Frame::kLookupAnswer, w.bytes(), DeadlineAfterMs(kMessageTimeoutMs),
                  &stop_) != 0 ||
      result != 0)
    return;
  Message request;
  // Only a relay request is accepted as the follow-up; anything else, or silence for
  // kViewerFollowUpMs, ends the connection.
  if (RecvMessage(fd, &request, kMaxControlMessageBytes, DeadlineAfterMs(kViewerFollowUpMs),
                  &stop_) != 0 ||
      request.type != static_cast<uint8_t>(Frame::kRelayRequest))
    return;
  UniqueFd device_fd;
  result = SetUpRelay(id, &device_fd);
  ByteWriter ready;
  ready.I32(result);
  if (SendMessage(fd, Frame::kRelayReady, ready.bytes(), DeadlineAfterMs(kMessageTimeoutMs),
                  &stop_) == 0 &&
      result == 0) {
    LogPrint(LOG_DETAIL, nullptr, "P2pServer::ServeViewer", "relaying %s for %s\n", id.c_str(),
             AddressText(conn->peer).c_str());
    // The viewer's thread carries the whole relayed session; both sockets close when it returns.
    RunRelay(fd, device_fd.get(), stop_);
  }
  // Released even when the ready message could not be sent, since SetUpRelay counted the relay.
  if (result == 0) {
    std::lock_guard lock(mu_);
    --relays_in_use_;
  }
}

void P2pServer::Impl::JoinRelay(Conn* conn, const Message& join) {
  ByteReader r(join.payload);
  uint64_t token = r.U64();
  std::string id = r.Str();
  if (!r.ok()) return;
  std::lock_guard lock(mu_);
  auto it = pending_relays_.find(token);
  // The id must match the one the token was issued for, and a second join for the same token is
  // ignored.
  if (it == pending_relays_.end() || it->second.device_id != id || it->second.device_fd.valid())
    return;
  // Ownership of the socket passes to the pending relay, so ServeConnection's reset after this
  // call leaves it open.
  it->second.device_fd = std::move(conn->fd);
  changed_.notify_all();
}

void P2pServer::Impl::AnswerProbe(Conn* conn) {
  ByteWriter w;
  w.U32(ntohl(conn->peer.sin_addr.s_addr)).U16(ntohs(conn->peer.sin_port));
  SendMessage(conn->fd.get(), Frame::kProbeAnswer, w.bytes(), DeadlineAfterMs(kMessageTimeoutMs),
              &stop_);
}

// --- the public class -------------------------------------------------------------

P2pServer::P2pServer() : impl_(std::make_unique<Impl>()) {}
// Stop joins every thread before impl_ is destroyed.
P2pServer::~P2pServer() { Stop(); }
bool P2pServer::Start(const P2pServerOptions& options, std::string* error) {
  return impl_->Start(options, error);
}
int P2pServer::port() const { return impl_->port(); }
void P2pServer::Stop() { impl_->Stop(); }
int P2pServer::OnlineDeviceCount() const { return impl_->OnlineDeviceCount(); }
