/*
 * Opens and authenticates a camera session, checks and closes it, and supplies the blocking read
 * loops that the command and media code use. ZorvixConnect connects by id, either through a given
 * server or through the configured ones, and authenticates on the command channel. Only after both
 * succeed does it build the P2pSession record and point each slot back at it. A failure after the
 * connect closes the transport's session before returning. Closing goes through
 * ShutdownP2pSession, which stops the slots before closing the transport id; CloseP2pSession then
 * frees the record.
 */
#include "device/p2p_session.h"

#include <arpa/inet.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/clock.h"
#include "base/log.h"
#include "device/device_commands.h"
#include "device/media_channel.h"
#include "device/result_codes.h"
#include "transport/p2p_api.h"

namespace {

// Each read in ReadExactWhile waits at most this long, so a cleared run flag is noticed within
// about half a second.
constexpr uint32_t kStopFlagReadMs = 500;
constexpr uint32_t kFlushReadMs = 50;
// With 512-byte pieces and the 4 MiB cap below, a flush reads at most 8192 full pieces.
constexpr int kFlushPiece = 512;
// A device that keeps sending must not hold the flush forever: after this
// much the channel counts as flushed.
constexpr long kFlushMaxBytes = 4L * 1024 * 1024;

// Fills the report's address and port from the transport's check data; any nonzero mode counts as
// relayed, and the address stays "" when inet_ntop fails.
void DescribeRemote(const P2pSessionInfo& info, ConnectReport* report) {
  char ip[INET_ADDRSTRLEN] = "";
  inet_ntop(AF_INET, &info.remote.sin_addr, ip, sizeof ip);
  report->remote_ip = ip;
  report->remote_port = ntohs(info.remote.sin_port);
  report->relayed = info.mode != 0;
}

}  // namespace

int ZorvixConnect(const char* server, const char* device_id, const char* password,
                  std::unique_ptr<P2pSession>* session, uint8_t flags, ConnectReport* report) {
  ConnectReport local;
  // From here on the report is never null, so later steps write to it without checks.
  if (!report) report = &local;
  if (!device_id) return DEV_ERR_INVALID_PARAMETER;
  // The id may carry a suffix after a comma; only the part before it connects.
  std::string id = device_id;
  if (size_t comma = id.find(','); comma != std::string::npos) id.resize(comma);
  // An empty server string is treated like null and connects through the configured servers.
  bool by_server = server && *server;

  int64_t start = MonotonicMs();
  int sid = by_server ? P2pConnectByServer(id.c_str(), flags, 0, server)
                      : P2pConnect(id.c_str(), flags, 0);
  // The connect time is recorded even when the connect fails.
  report->connect_ms = static_cast<int>(MonotonicMs() - start);
  LogPrint(LOG_TRACE, stdout, "ZorvixConnect", "server: %s\n", by_server ? server : "(null)");
  LogPrint(LOG_MILESTONE, stdout, "ZorvixConnect",
           "connect to %s..., fConnFlags:0x%x, takes %d ms\n", device_id, flags,
           report->connect_ms);
  if (sid < 0) {
    LogPrint(LOG_ERROR, stderr, "ZorvixConnect", "connect to %s failed: (%d)%s\n", device_id, sid,
             P2pErrorText(sid));
    // Connect errors are mapped to own codes, while errors from AuthenticateCmd below are returned
    // as they come.
    return OwnCodeFromP2p(sid);
  }

  P2pSessionInfo info;
  memset(&info, 0, sizeof info);
  P2pCheck(sid, &info);
  DescribeRemote(info, report);
  LogPrint(LOG_MILESTONE, stdout, "ZorvixConnect", "SID:%d, RemoteAddr=%s:%d, Mode=%s\n", sid,
           report->remote_ip.c_str(), report->remote_port, report->relayed ? "RLY" : "P2P");

  int32_t status = 0;
  start = MonotonicMs();
  int r = AuthenticateCmd(sid, password ? password : "", &status);
  report->auth_ms = static_cast<int>(MonotonicMs() - start);
  LogPrint(LOG_MILESTONE, stdout, "ZorvixConnect", "authentication consume %d ms\n",
           report->auth_ms);
  if (r < 0) {
    // The transport already holds a session for this id, so it is closed here; the caller gets no
    // record to close it later.
    P2pClose(sid);
    return r;
  }
  // A nonzero status means the device answered but refused the password.
  if (status != 0) {
    LogPrint(LOG_ERROR, stderr, "ZorvixConnect", "authenticate failed\n");
    P2pClose(sid);
    return DEV_ERR_AUTH_FAILED;
  }

  auto s = std::make_unique<P2pSession>();
  s->session_id = sid;
  // Each slot points back at its record so that receiving threads can find the session id; the
  // record lives on the heap, so the pointer stays valid when the unique_ptr is moved out.
  for (ChannelSlot& slot : s->channel_slots) slot.owner = s.get();
  memset(&info, 0, sizeof info);
  // The mode is checked again after authentication, and the report takes this final value over the
  // one from DescribeRemote.
  P2pCheck(sid, &info);
  s->connection_mode = info.mode != 0 ? P2P_MODE_RELAY : P2P_MODE_DIRECT;
  report->relayed = info.mode != 0;
  *session = std::move(s);
  return DEV_OK;
}

bool IsSessionAlive(const P2pSession* s) {
  if (!s || s->session_id < 0) return false;
  P2pSessionInfo info;
  // A negative check result means the transport no longer knows the id.
  return P2pCheck(s->session_id, &info) >= 0;
}

void ShutdownP2pSession(P2pSession* s) {
  if (!s || s->session_id < 0) return;
  // The slots are stopped first so that no receiving thread is still reading when the transport id
  // is closed.
  StopAllSlots(s);
  P2pClose(s->session_id);
}

void CloseP2pSession(std::unique_ptr<P2pSession>* session) {
  if (!session || !*session) return;
  ShutdownP2pSession(session->get());
  // After the reset a second call finds the pointer empty and returns at once.
  session->reset();
}

int ReadExactCmd(int sid, char* buffer, int length, uint32_t timeout_ms) {
  int got = 0;
  while (got < length) {
    int n = length - got;
    // On input n is the number of bytes still wanted; on output it is the number that arrived.
    int r = P2pRead(sid, CH_COMMAND, buffer + got, &n, timeout_ms);
    // Any error, a time-out included, ends the read, and the bytes already received are not
    // reported.
    if (r < 0) return r;
    got += n;
  }
  return length;
}

int ReadExactWhile(int sid, uint8_t channel, char* buffer, int length,
                   const std::atomic<bool>& run) {
  int got = 0;
  while (run.load()) {
    // Checked before reading, so a length of 0 returns 1 at once while run is set.
    if (got >= length) return 1;
    int n = length - got;
    int r = P2pRead(sid, channel, buffer + got, &n, kStopFlagReadMs);
    // A time-out only goes round again, which gives the loop a chance to see a cleared run flag.
    if (r < 0 && r != P2P_ERROR_TIME_OUT) return r;
    if (n > 0) got += n;
    if (got >= length) return 1;
  }
  return 0;
}

void FlushChannel(int sid, uint8_t channel) {
  char scratch[kFlushPiece];
  long flushed = 0;
  // The loop ends on the first failing read, a time-out included, or once the cap has been read.
  while (flushed < kFlushMaxBytes) {
    int n = kFlushPiece;
    if (P2pRead(sid, channel, scratch, &n, kFlushReadMs) < 0) break;
    flushed += n;
  }
}
