/*
 * Builds the transport's JSON init text from an init string and a keep-alive time, and starts and
 * stops the process-wide transport. The init string comes from the config, or failing that from
 * the simulated server's host:port. The keep-alive comes from the environment. _ppcsInit is the
 * start-up path and only logs failures, while InitTransportWith returns them.
 */
#include "device/ppcs_init.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/config.h"
#include "base/log.h"
#include "device/result_codes.h"
#include "transport/init_string.h"
#include "transport/p2p_api.h"

namespace {

constexpr int kDefaultAliveSec = 8;

// "host:port" into a server address; false when it has no port.
bool SplitHostPort(const std::string& text, P2pServerAddress* out) {
  // Splitting at the last colon keeps everything before it as the host; a leading colon means
  // there is no host.
  size_t colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0) return false;
  out->host = text.substr(0, colon);
  // A port that is not a number gives 0 from atoi, and the range check below then fails.
  out->port = atoi(text.c_str() + colon + 1);
  return out->port > 0 && out->port < 65536;
}

}  // namespace

int SessionAliveSec() {
  const char* env = getenv("PPCS_SESS_ALIVE_SEC");
  // A non-numeric value gives 0 from atoi.
  return env ? atoi(env) : kDefaultAliveSec;
}

std::string MakeP2pInitJson(const std::string& init_string, int alive_sec) {
  char json[256];
  snprintf(json, sizeof json, "{\"InitString\":\"%s\", \"SessAliveSec\":%d}", init_string.c_str(),
           alive_sec);
  return json;
}

std::string ConfiguredInitString() {
  std::string init = ReadConfigString(cfg::kP2pInit);
  if (!init.empty()) return init;
  P2pServerAddress sim;
  if (!SplitHostPort(kSimP2pServer, &sim)) return "";
  return MakeInitString({sim});
}

int _ppcsInit() {
  uint32_t v = P2pGetApiVersion();
  // The version packs one byte per part, high byte first: 0x04030201 prints as 4.3.2.1.
  LogPrint(LOG_MILESTONE, stdout, "_ppcsInit", "P2P API Version: %d.%d.%d.%d\n", (v >> 24) & 0xFF,
           (v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
  std::string json = MakeP2pInitJson(ConfiguredInitString(), SessionAliveSec());
  int r = P2pInitialize(json.c_str());
  // A transport that is already initialised counts as started, and detection still runs.
  if (r != P2P_SUCCESSFUL && r != P2P_ERROR_ALREADY_INITIALIZED) {
    LogPrint(LOG_ERROR, stderr, "_ppcsInit", "PPCS_Initialize failed!! ret=%d: %s\n", r,
             P2pErrorText(r));
    return 0;
  }
  P2pNetworkInfo net;
  memset(&net, 0, sizeof net);
  r = P2pNetworkDetect(&net, 0);
  if (r < 0) LogPrint(LOG_ERROR, stderr, "_ppcsInit", "PPCS_NetworkDetect failed: ret=%d\n", r);
  return 0;
}

int InitTransportWith(const std::string& init_string) {
  const std::string json = MakeP2pInitJson(init_string, SessionAliveSec());
  const int r = P2pInitialize(json.c_str());
  // Mapped the same way, so repeated calls report success.
  return r == P2P_ERROR_ALREADY_INITIALIZED ? P2P_SUCCESSFUL : r;
}

void BreakPendingConnects() { P2pConnectBreak(); }

void P2pShutdown() { P2pDeInitialize(); }
