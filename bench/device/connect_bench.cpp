// Time to a usable camera session on loopback: P2P connect, authentication
// and the capability query, direct and relayed, against a simulated camera.
// Prints the median and the slowest of N connects. Target: a direct connect
// with authentication under 50 ms.
//
//   connect_bench [N]
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/config.h"
#include "base/log.h"
#include "device/device_caps.h"
#include "device/p2p_session.h"
#include "device/ppcs_init.h"
#include "sim/camera/sim_camera.h"
#include "transport/init_string.h"
#include "transport/p2p_server.h"

namespace {

// Both lists share each connect's start time, so with_caps_ms includes the connect_auth_ms of the
// same run.
struct Figures {
  std::vector<double> connect_auth_ms, with_caps_ms;
};

// Picks the upper middle for an even count: 50 values give index 25, the 26th sorted. Empty input
// gives 0.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

double Max(const std::vector<double>& v) {
  return v.empty() ? 0 : *std::max_element(v.begin(), v.end());
}

// Every iteration opens a new session and closes it after the capability query.
Figures Measure(const SimCameraConfig& config, int n) {
  Figures f;
  for (int i = 0; i < n; ++i) {
    auto t0 = std::chrono::steady_clock::now();
    std::unique_ptr<P2pSession> session;
    ConnectReport report;
    int rc = ZorvixConnect(nullptr, config.p2p_id.c_str(), config.password.c_str(), &session, 0x08,
                           &report);
    auto t1 = std::chrono::steady_clock::now();
    if (rc != 0) {
      fprintf(stderr, "connect failed: %d\n", rc);
      // A failed connect ends the whole run with status 1.
      exit(1);
    }
    DeviceCaps caps;
    QueryDeviceCaps(session.get(), &caps);
    auto t2 = std::chrono::steady_clock::now();
    CloseP2pSession(&session);
    f.connect_auth_ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    f.with_caps_ms.push_back(std::chrono::duration<double, std::milli>(t2 - t0).count());
  }
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  // Any count below 1, including one atoi could not read, becomes a single connect.
  const int n = argc > 1 ? std::max(1, atoi(argv[1])) : 50;
  char dir[] = "/tmp/zorvix-connect-bench-XXXXXX";
  if (!mkdtemp(dir)) return 1;
  InitConfigDir("Zorvix", dir);
  LogInit(0, nullptr, 0);

  P2pServer server;
  P2pServerOptions options;
  // Port 0 is given here; the port actually in use is read back with port() for the init string.
  options.port = 0;
  std::string error;
  if (!server.Start(options, &error)) {
    fprintf(stderr, "server: %s\n", error.c_str());
    return 1;
  }
  std::string init = MakeInitString({{"127.0.0.1", server.port()}});
  // The init string is stored under env/p2p_init before _ppcsInit is called. Each simulated camera
  // starts with the same string.
  WriteConfigString("env", "p2p_init", init);
  _ppcsInit();

  printf("%-10s %8s %22s %22s\n", "session", "connects", "connect+auth ms (p50/max)",
         "+capabilities ms (p50/max)");
  // Direct runs first, then relayed. Each uses its own p2p id and camera; only direct_reachable
  // differs in what they offer.
  for (bool direct : {true, false}) {
    SimCameraConfig c;
    c.p2p_id = direct ? "ZRVX-000901-BENCH" : "ZRVX-000902-BENCH";
    c.password = "bench-password";
    c.uuid = c.p2p_id;
    c.device_type = "wifi";
    c.multi_channels = "2";
    c.direct_reachable = direct;
    // The camera lives until the end of its iteration, so the two cameras never run at once.
    SimCamera camera(c);
    if (!camera.Start(init, &error)) {
      fprintf(stderr, "camera: %s\n", error.c_str());
      return 1;
    }
    Figures f = Measure(c, n);
    printf("%-10s %8d %13.2f / %-7.2f %13.2f / %-7.2f\n", direct ? "direct" : "relayed", n,
           Median(f.connect_auth_ms), Max(f.connect_auth_ms), Median(f.with_caps_ms),
           Max(f.with_caps_ms));
  }
  // The P2P layer is shut down before the server it talks to is stopped.
  P2pShutdown();
  server.Stop();
  std::string cmd = std::string("rm -rf ") + dir;
  // The exit status is 0 only when removing the temporary directory succeeds.
  return system(cmd.c_str()) == 0 ? 0 : 1;
}
