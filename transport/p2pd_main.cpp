// zorvix-p2pd: the P2P server as a program, and the init-string tool.
//   zorvix-p2pd [--listen HOST:PORT] [--prefix P]... [--offline-after SEC]
//               [--relay-capacity N] [--wake-timeout MS]
//   zorvix-p2pd initstr HOST:PORT [HOST:PORT...]
//   zorvix-p2pd initstr --decode STRING
#include <getopt.h>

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

// Port 0 (an ephemeral port) is allowed here; the init string's address
// parser refuses it, so it parses port 1 in its place.
bool ParseListen(const std::string& listen, P2pServerOptions* options) {
  const bool ephemeral = listen.size() > 2 && listen.compare(listen.size() - 2, 2, ":0") == 0;
  P2pServerAddress address;
  if (!ParseHostPort(ephemeral ? listen.substr(0, listen.size() - 1) + "1" : listen, &address)) {
    return false;
  }
  options->host = address.host;
  options->port = ephemeral ? 0 : address.port;
  return true;
}

int DecodeInitString(const char* text) {
  std::vector<P2pServerAddress> servers;
  if (!ParseInitString(text, &servers)) {
    fprintf(stderr, "zorvix-p2pd: not an init string\n");
    return 1;
  }
  for (const P2pServerAddress& server : servers)
    printf("%s:%d\n", server.host.c_str(), server.port);
  return 0;
}

// `argv[0]` is the word "initstr".
int RunInitString(int argc, char** argv) {
  static const option kOptions[] = {
      {"decode", required_argument, nullptr, 'd'},
      {nullptr, 0, nullptr, 0},
  };
  const char* decode = nullptr;
  for (int c; (c = getopt_long(argc, argv, "", kOptions, nullptr)) != -1;) {
    if (c != 'd') return Usage();
    decode = optarg;
  }
  if (decode) return DecodeInitString(decode);
  if (optind >= argc) return Usage();
  std::vector<P2pServerAddress> servers;
  for (int i = optind; i < argc; ++i) {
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

// False when the words are not the server's options.
bool ParseServerOptions(int argc, char** argv, P2pServerOptions* options) {
  enum { kListen = 256, kPrefix, kOfflineAfter, kRelayCapacity, kWakeTimeout };
  static const option kOptions[] = {
      {"listen", required_argument, nullptr, kListen},
      {"prefix", required_argument, nullptr, kPrefix},
      {"offline-after", required_argument, nullptr, kOfflineAfter},
      {"relay-capacity", required_argument, nullptr, kRelayCapacity},
      {"wake-timeout", required_argument, nullptr, kWakeTimeout},
      {nullptr, 0, nullptr, 0},
  };
  for (int c; (c = getopt_long(argc, argv, "", kOptions, nullptr)) != -1;) {
    switch (c) {
      case kListen:
        if (!ParseListen(optarg, options)) return false;
        break;
      case kPrefix:
        options->accepted_prefixes.push_back(optarg);
        break;
      case kOfflineAfter:
        options->offline_after_sec = atoi(optarg);
        break;
      case kRelayCapacity:
        options->relay_capacity = atoi(optarg);
        break;
      case kWakeTimeout:
        options->wake_timeout_ms = atoi(optarg);
        break;
      default:
        return false;
    }
  }
  return optind == argc;  // no words besides the options
}

}  // namespace

int main(int argc, char** argv) {
  opterr = 0;  // a wrong word gets the usage text, nothing else
  if (argc >= 2 && strcmp(argv[1], "initstr") == 0) return RunInitString(argc - 1, argv + 1);
  P2pServerOptions options;
  if (!ParseServerOptions(argc, argv, &options)) return Usage();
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
