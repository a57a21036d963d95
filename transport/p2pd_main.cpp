// zorvix-p2pd: the P2P server as a program, and the init-string tool.
//   zorvix-p2pd [--listen HOST:PORT] [--prefix P]... [--offline-after SEC]
//               [--relay-capacity N] [--wake-timeout MS]
//   zorvix-p2pd initstr HOST:PORT [HOST:PORT...]
//   zorvix-p2pd initstr --decode STRING
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/log.h"
#include "platform/stop_signals.h"
#include "transport/init_string.h"
#include "transport/p2p_server.h"

namespace {

int Usage() {
  fprintf(stderr,
          "usage: zorvix-p2pd [--listen HOST:PORT] [--prefix P]... [--offline-after SEC]\n"
          "                   [--relay-capacity N] [--wake-timeout MS]\n"
          "       zorvix-p2pd initstr HOST:PORT [HOST:PORT...]\n"
          "       zorvix-p2pd initstr --decode STRING\n");
  return 2;
}

int RunInitString(int argc, char** argv) {
  if (argc >= 2 && strcmp(argv[0], "--decode") == 0) {
    std::vector<P2pServerAddress> servers;
    if (!ParseInitString(argv[1], &servers)) {
      fprintf(stderr, "zorvix-p2pd: not an init string\n");
      return 1;
    }
    for (const P2pServerAddress& server : servers) printf("%s:%d\n", server.host.c_str(), server.port);
    return 0;
  }
  if (argc < 1) return Usage();
  std::vector<P2pServerAddress> servers;
  for (int i = 0; i < argc; ++i) {
    P2pServerAddress server;
    if (!ParseHostPort(argv[i], &server)) {
      fprintf(stderr, "zorvix-p2pd: not HOST:PORT: %s\n", argv[i]);
      return 1;
    }
    servers.push_back(server);
  }
  std::string init = MakeInitString(servers);
  if (init.empty()) {
    fprintf(stderr, "zorvix-p2pd: the servers do not fit in an init string\n");
    return 1;
  }
  printf("%s\n", init.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && strcmp(argv[1], "initstr") == 0) return RunInitString(argc - 2, argv + 2);
  P2pServerOptions options;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    bool has_value = i + 1 < argc;
    if (arg == "--listen" && has_value) {
      // Port 0 (an ephemeral port) is allowed here.
      std::string listen = argv[++i];
      bool ephemeral = listen.size() > 2 && listen.compare(listen.size() - 2, 2, ":0") == 0;
      P2pServerAddress address;
      if (!ParseHostPort(ephemeral ? listen.substr(0, listen.size() - 1) + "1" : listen, &address)) return Usage();
      options.host = address.host;
      options.port = ephemeral ? 0 : address.port;
    } else if (arg == "--prefix" && has_value) {
      options.accepted_prefixes.push_back(argv[++i]);
    } else if (arg == "--offline-after" && has_value) {
      options.offline_after_sec = atoi(argv[++i]);
    } else if (arg == "--relay-capacity" && has_value) {
      options.relay_capacity = atoi(argv[++i]);
    } else if (arg == "--wake-timeout" && has_value) {
      options.wake_timeout_ms = atoi(argv[++i]);
    } else {
      return Usage();
    }
  }
  // Block the stop signals before any thread starts, then wait for one.
  BlockStopSignals();
  LogInit(LOG_TO_CONSOLE, nullptr, 0);
  P2pServer server;
  std::string error;
  if (!server.Start(options, &error)) {
    fprintf(stderr, "zorvix-p2pd: %s\n", error.c_str());
    return 1;
  }
  printf("zorvix-p2pd: listening on %s:%d\n", options.host.c_str(), server.port());
  fflush(stdout);
  WaitForStopSignal();
  server.Stop();
  return 0;
}
