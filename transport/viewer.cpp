// The viewer side: initialisation, connecting (server lookup, direct attempt,
// relay), network detection, breaking connects, de-initialisation.
#include <arpa/inet.h>
#include <cjson/cJSON.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "base/log.h"
#include "transport/flow_policy.h"
#include "transport/handshake.h"
#include "transport/init_string.h"
#include "transport/net.h"
#include "transport/p2p_api.h"
#include "transport/session_registry.h"

using namespace p2p;

namespace {

// Holds the settings from P2pInitialize plus the tokens of running connects and detections.
struct ViewerState {
  std::mutex mu;  // guards the fields below
  bool initialized = false;
  std::vector<P2pServerAddress> servers;
  int alive_sec = kDefaultSessAliveSec;
  std::set<CancelToken*> connects;  // connects in progress, for P2pConnectBreak
};

ViewerState& State() {
  static ViewerState* state = new ViewerState;  // outlives every caller at exit
  return *state;
}

// Keeps a connect's cancel token visible to P2pConnectBreak while it runs.
class ConnectRegistration {
 public:
  // Insertion and erasure happen under State().mu, the lock P2pConnectBreak holds while
  // cancelling, so a token is never cancelled after its connect has returned and its stack frame
  // is gone.
  explicit ConnectRegistration(CancelToken* token) : token_(token) {
    std::lock_guard lock(State().mu);
    State().connects.insert(token_);
  }
  ~ConnectRegistration() {
    std::lock_guard lock(State().mu);
    State().connects.erase(token_);
  }
  ConnectRegistration(const ConnectRegistration&) = delete;
  ConnectRegistration& operator=(const ConnectRegistration&) = delete;

 private:
  CancelToken* token_;
};

// A failed exchange with the server means it cannot help now: a time-out.
int ServerCode(int rc) { return rc == P2P_ERROR_CONNECT_BREAK ? rc : P2P_ERROR_TIME_OUT; }

// Tries servers in order and skips names that do not resolve. It stops at success, a break, or a
// UDP bind failure; otherwise it returns the last failure, or P2P_ERROR_FAIL_TO_RESOLVE_NAME when
// nothing resolved or the list is empty.
int ReachServer(const std::vector<P2pServerAddress>& servers, uint16_t udp_port,
                const CancelToken& cancel, UniqueFd* fd) {
  int rc = P2P_ERROR_FAIL_TO_RESOLVE_NAME;
  for (const P2pServerAddress& server : servers) {
    sockaddr_in address;
    if (ResolveIpv4(server.host, server.port, &address) != 0) continue;
    rc = ConnectTcp(address, DeadlineAfterMs(kServerConnectTimeoutMs), &cancel, udp_port, fd);
    if (rc == 0 || rc == P2P_ERROR_CONNECT_BREAK || rc == P2P_ERROR_UDP_PORT_BIND_FAILED) return rc;
    LogPrint(LOG_DETAIL, nullptr, "P2pConnect", "P2P server %s:%d not reachable\n",
             server.host.c_str(), server.port);
  }
  return rc;
}

struct LookupAnswer {
  int result = 0;
  sockaddr_in device{};
  bool direct_reachable = false;
  sockaddr_in wan{};
};

int Lookup(int fd, const std::string& id, uint8_t flags, const CancelToken& cancel,
           LookupAnswer* answer) {
  ByteWriter w;
  w.Str(id).U8(flags);
  auto deadline = DeadlineAfterMs(kLookupTimeoutMs);
  int rc = SendMessage(fd, Frame::kLookup, w.bytes(), deadline, &cancel);
  Message m;
  if (rc == 0) rc = RecvMessage(fd, &m, kMaxControlMessageBytes, deadline, &cancel);
  if (rc != 0) return ServerCode(rc);
  // The answer is an i32 result, the device's IPv4 address and port, a direct-reachable byte, then
  // our own WAN address and port. A short payload is caught by r.ok() below.
  ByteReader r(m.payload);
  answer->result = r.I32();
  answer->device.sin_family = AF_INET;
  answer->device.sin_addr.s_addr = htonl(r.U32());
  answer->device.sin_port = htons(r.U16());
  answer->direct_reachable = r.U8() != 0;
  answer->wan.sin_family = AF_INET;
  answer->wan.sin_addr.s_addr = htonl(r.U32());
  answer->wan.sin_port = htons(r.U16());
  if (m.type != static_cast<uint8_t>(Frame::kLookupAnswer) || !r.ok()) return P2P_ERROR_TIME_OUT;
  return 0;
}

int RequestRelay(int fd, const CancelToken& cancel) {
  auto deadline = DeadlineAfterMs(kRelaySetupTimeoutMs);
  int rc = SendMessage(fd, Frame::kRelayRequest, {}, deadline, &cancel);
  Message m;
  if (rc == 0) rc = RecvMessage(fd, &m, kMaxControlMessageBytes, deadline, &cancel);
  if (rc != 0) return ServerCode(rc);
  ByteReader r(m.payload);
  int result = r.I32();
  if (m.type != static_cast<uint8_t>(Frame::kRelayReady) || !r.ok()) return P2P_ERROR_TIME_OUT;
  // This is the server's own code, 0 when the relay is ready.
  return result;
}

// Handshake on a connected stream and, when the device welcomes us, the session.
// *refused is set when the device answered (so another path must not be tried).
int OpenSession(UniqueFd fd, uint8_t mode, const std::string& id, uint8_t flags, int alive_sec,
                const sockaddr_in& wan, const CancelToken& cancel, bool* answered) {
  Hello hello{flags, alive_sec, kChannelWindowBytes, id};
  Welcome welcome;
  int rc =
      ViewerHandshake(fd.get(), hello, DeadlineAfterMs(kHandshakeTimeoutMs), &cancel, &welcome);
  // Handshake failures other than a break become P2P_ERROR_TIME_OUT.
  if (rc != 0) return rc == P2P_ERROR_CONNECT_BREAK ? rc : P2P_ERROR_TIME_OUT;
  *answered = true;
  // A negative device answer is returned unchanged, and answered tells the caller not to try
  // another path.
  if (welcome.result < 0) return welcome.result;
  SessionParams params;
  params.fd = std::move(fd);
  params.mode = mode;
  params.device_id = id;
  params.wan = wan;
  params.alive_ms = alive_sec * 1000;
  // The ping interval is derived from both sides' keep-alive seconds, and the device's window
  // becomes the session's send credit.
  params.ping_interval_ms = PingIntervalMs(alive_sec, welcome.alive_sec);
  params.peer_window = welcome.window;
  params.connect_flags = flags;
  return AddSession(std::make_shared<Session>(std::move(params)));
}

// Validates the id, reaches a server, looks the device up, tries a direct stream when allowed and
// reported reachable, and otherwise turns the same server stream into a relayed session unless the
// flags allow only direct connection.
int ConnectThrough(const std::vector<P2pServerAddress>& servers, const std::string& id,
                   uint8_t flags, uint16_t udp_port, int alive_sec, const CancelToken& cancel) {
  if (!IsValidDeviceId(id)) return P2P_ERROR_INVALID_ID;
  UniqueFd server;
  int rc = ReachServer(servers, udp_port, cancel, &server);
  if (rc != 0) return rc;
  LookupAnswer answer;
  rc = Lookup(server.get(), id, flags, cancel, &answer);
  if (rc != 0) return rc;
  if (answer.result < 0) return answer.result;

  if (!(flags & P2P_CONNECT_RELAY_ONLY) && answer.direct_reachable) {
    UniqueFd direct;
    rc = ConnectTcp(answer.device, DeadlineAfterMs(kDirectConnectTimeoutMs), &cancel, 0, &direct);
    if (rc == P2P_ERROR_CONNECT_BREAK) return rc;
    if (rc == 0) {
      bool answered = false;
      rc = OpenSession(std::move(direct), 0, id, flags, alive_sec, answer.wan, cancel, &answered);
      // Once the device has answered on the direct path, its result is final and no relay is
      // tried.
      if (rc >= 0 || answered || rc == P2P_ERROR_CONNECT_BREAK) return rc;
    }
    LogPrint(LOG_DETAIL, nullptr, "P2pConnect", "direct attempt to %s failed (%d)\n",
             AddressText(answer.device).c_str(), rc);
  }
  if (flags & P2P_CONNECT_DIRECT_ONLY) return P2P_ERROR_TIME_OUT;

  // The server connection itself carries the relayed session, so it is moved into the session with
  // mode 1.
  rc = RequestRelay(server.get(), cancel);
  if (rc != 0) return rc;
  bool answered = false;
  return OpenSession(std::move(server), 1, id, flags, alive_sec, answer.wan, cancel, &answered);
}

int Connect(const char* device_id, uint8_t flags, uint16_t udp_port, const char* server_text) {
  if (!device_id) return P2P_ERROR_INVALID_ID;
  std::vector<P2pServerAddress> servers;
  int alive_sec;
  {
    std::lock_guard lock(State().mu);
    if (!State().initialized) return P2P_ERROR_NOT_INITIALIZED;
    servers = State().servers;
    alive_sec = State().alive_sec;
  }
  // Text that does not parse is rejected as an invalid parameter.
  if (server_text && !ParseServerList(server_text, &servers)) return P2P_ERROR_INVALID_PARAMETER;
  CancelToken cancel;
  // The registration lives as long as the whole connect, so P2pConnectBreak can cancel any step of
  // it.
  ConnectRegistration registration(&cancel);
  return ConnectThrough(servers, device_id, flags, udp_port, alive_sec, cancel);
}

}  // namespace

uint32_t P2pGetApiVersion() { return 0x01000000; }

int P2pInitialize(const char* json) {
  if (!json) return P2P_ERROR_INVALID_PARAMETER;
  std::unique_ptr<cJSON, decltype(&cJSON_Delete)> root(cJSON_Parse(json), cJSON_Delete);
  if (!root || !cJSON_IsObject(root.get())) return P2P_ERROR_INVALID_PARAMETER;
  const cJSON* init = cJSON_GetObjectItemCaseSensitive(root.get(), "InitString");
  const cJSON* alive = cJSON_GetObjectItemCaseSensitive(root.get(), "SessAliveSec");
  std::vector<P2pServerAddress> servers;
  if (!cJSON_IsString(init) || !ParseInitString(init->valuestring, &servers))
    return P2P_ERROR_INVALID_PARAMETER;
  int alive_sec = kDefaultSessAliveSec;
  // A non-number or a value below 1 keeps the default, and other values are truncated and capped.
  // For example, 30.7 gives 30, and anything above kMaxSessAliveSec gives kMaxSessAliveSec.
  if (cJSON_IsNumber(alive) && alive->valuedouble >= 1)
    alive_sec = static_cast<int>(std::min<double>(alive->valuedouble, kMaxSessAliveSec));
  std::lock_guard lock(State().mu);
  // Only the first successful call takes effect until P2pDeInitialize; parsing happens before the
  // lock.
  if (State().initialized) return P2P_ERROR_ALREADY_INITIALIZED;
  State().initialized = true;
  State().servers = std::move(servers);
  State().alive_sec = alive_sec;
  return P2P_SUCCESSFUL;
}

int P2pNetworkDetect(P2pNetworkInfo* info, uint16_t udp_port) {
  if (!info) return P2P_ERROR_INVALID_PARAMETER;
  std::vector<P2pServerAddress> servers;
  {
    std::lock_guard lock(State().mu);
    if (!State().initialized) return P2P_ERROR_NOT_INITIALIZED;
    servers = State().servers;
  }
  memset(info, 0, sizeof *info);
  CancelToken cancel;
  ConnectRegistration registration(&cancel);
  UniqueFd server;
  int rc = ReachServer(servers, udp_port, cancel, &server);
  if (rc != 0) return rc;
  auto deadline = DeadlineAfterMs(kServerConnectTimeoutMs);
  Message m;
  rc = SendMessage(server.get(), Frame::kProbe, {}, deadline, &cancel);
  if (rc == 0) rc = RecvMessage(server.get(), &m, kMaxControlMessageBytes, deadline, &cancel);
  if (rc != 0) return ServerCode(rc);
  // The probe answer is our WAN IPv4 address and port as the server saw them.
  ByteReader r(m.payload);
  in_addr wan_ip{htonl(r.U32())};
  uint16_t wan_port = r.U16();
  if (m.type != static_cast<uint8_t>(Frame::kProbeAnswer) || !r.ok()) return P2P_ERROR_TIME_OUT;
  sockaddr_in local = LocalAddress(server.get());
  info->server_reachable = 1;
  inet_ntop(AF_INET, &local.sin_addr, info->local_ip, sizeof info->local_ip);
  inet_ntop(AF_INET, &wan_ip, info->wan_ip, sizeof info->wan_ip);
  info->local_port = ntohs(local.sin_port);
  info->wan_port = wan_port;
  return P2P_SUCCESSFUL;
}

int P2pConnect(const char* device_id, uint8_t flags, uint16_t udp_port) {
  return Connect(device_id, flags, udp_port, nullptr);
}

int P2pConnectByServer(const char* device_id, uint8_t flags, uint16_t udp_port,
                       const char* server) {
  if (!server) return P2P_ERROR_INVALID_PARAMETER;
  return Connect(device_id, flags, udp_port, server);
}

int P2pConnectBreak() {
  std::lock_guard lock(State().mu);
  // Returns success even when no connect is running.
  for (CancelToken* token : State().connects) token->Cancel();
  return P2P_SUCCESSFUL;
}

int P2pDeInitialize() {
  {
    std::lock_guard lock(State().mu);
    if (!State().initialized) return P2P_ERROR_NOT_INITIALIZED;
    // Marking the state uninitialised and cancelling connects under one lock means no new connect
    // can start unseen. Sessions are then closed outside it, each waiting up to its flush limit,
    // and device-side sessions stay open.
    State().initialized = false;
    for (CancelToken* token : State().connects) token->Cancel();
  }
  for (const std::shared_ptr<Session>& session : TakeViewerSessions()) session->Close();
  return P2P_SUCCESSFUL;
}
