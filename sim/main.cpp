// zorvix-sim: the simulated cloud in one process. Starts every service of the
// table below on loopback, prints one line "ready {json}" on standard output
// once all of them listen, and runs until SIGINT or SIGTERM.
//
//   zorvix-sim [--scenario FILE] [--host ADDR] [--port N] [--p2p-port N]
//
// Without --scenario the built-in demo world is used (sim/scenarios/demo.json).
#include <getopt.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/stop_signals.h"
#include "sim/account/account_service.h"
#include "sim/camera/camera_service.h"
#include "sim/scenario/scenario.h"
#include "sim/scenario/sim_service.h"
#include "sim/store/object_store.h"

namespace {

// The services of the simulated world, started in this order and stopped in
// the reverse order. A new service is one more line.
const SimServiceFactory kServices[] = {
    MakeObjectStoreSimService,  // object stores of the "storage" endpoints (before the account
                                // service)
    MakeAccountSimService,      // discovery, sign-in, devices, cloud records: --port (18480)
    MakeCameraSimService,       // P2P server and the cameras logged in to it: --p2p-port (18481)
};

void Usage() {
  fprintf(stderr,
          "usage: zorvix-sim [--scenario FILE] [--host ADDR] [--port N] [--p2p-port N]\n"
          "  --scenario FILE  the world to simulate (default: the built-in demo)\n"
          "  --host ADDR      listening address (default 127.0.0.1)\n"
          "  --port N         account service port (default 18480, 0 = any free port)\n"
          "  --p2p-port N     P2P server port (default 18481, 0 = any free port)\n");
}

bool ParsePort(const char* text, int* out) {
  char* end = nullptr;
  long v = strtol(text, &end, 10);
  if (!*text || *end || v < 0 || v > 65535) return false;
  *out = static_cast<int>(v);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  SimOptions options;
  std::string scenario_file;
  enum { kScenario = 256, kHost, kPort, kP2pPort };
  static const option kOptions[] = {
      {"scenario", required_argument, nullptr, kScenario},
      {"host", required_argument, nullptr, kHost},
      {"port", required_argument, nullptr, kPort},
      {"p2p-port", required_argument, nullptr, kP2pPort},
      {"help", no_argument, nullptr, 'h'},
      {nullptr, 0, nullptr, 0},
  };
  opterr = 0;  // a wrong word gets the usage text, nothing else
  for (int c; (c = getopt_long(argc, argv, "h", kOptions, nullptr)) != -1;) {
    bool ok = true;
    switch (c) {
      case kScenario:
        scenario_file = optarg;
        break;
      case kHost:
        options.host = optarg;
        break;
      case kPort:
        ok = ParsePort(optarg, &options.account_port);
        break;
      case kP2pPort:
        ok = ParsePort(optarg, &options.p2p_port);
        break;
      case 'h':
        Usage();
        return 0;
      default:
        ok = false;
        break;
    }
    if (!ok) {
      Usage();
      return 2;
    }
  }
  if (optind < argc) {  // no words besides the options
    Usage();
    return 2;
  }

  // Standard output carries only the ready line: everything else (the
  // services' log lines included) goes to standard error.
  FILE* ready_out = fdopen(dup(STDOUT_FILENO), "w");
  dup2(STDERR_FILENO, STDOUT_FILENO);

  // Before any thread starts, so only the wait below sees the stop signals.
  BlockStopSignals();

  Scenario scenario;
  std::string error;
  int64_t now = static_cast<int64_t>(time(nullptr));
  bool loaded = scenario_file.empty() ? ParseScenario(DemoScenarioText(), now, &scenario, &error)
                                      : LoadScenarioFile(scenario_file, now, &scenario, &error);
  if (!loaded) {
    fprintf(stderr, "zorvix-sim: %s\n", error.c_str());
    return 1;
  }

  std::vector<std::unique_ptr<ISimService>> running;
  auto stop_all = [&running] {
    for (auto it = running.rbegin(); it != running.rend(); ++it) (*it)->Stop();
    running.clear();
  };
  for (SimServiceFactory make : kServices) {
    std::unique_ptr<ISimService> service = make(options, scenario);
    if (!service->Start(&error)) {
      fprintf(stderr, "zorvix-sim: %s service: %s\n", service->Name(), error.c_str());
      stop_all();
      return 1;
    }
    running.push_back(std::move(service));
  }

  cJSON* ready = cJSON_CreateObject();
  for (const auto& service : running) service->Describe(ready);
  char* text = cJSON_PrintUnformatted(ready);
  fprintf(ready_out, "ready %s\n", text ? text : "{}");
  fflush(ready_out);
  cJSON_free(text);
  cJSON_Delete(ready);

  WaitForStopSignal();
  stop_all();
  return 0;
}
