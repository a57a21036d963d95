// The P2P server: devices log in and stay logged in (heartbeats, last-seen
// time); viewers ask it where a device is; it relays sessions that cannot be
// made directly. Embeddable: zorvix-p2pd and zorvix-sim run one in-process.
#pragma once

#include <memory>
#include <string>
#include <vector>

struct P2pServerOptions {
  std::string host = "127.0.0.1";  // address to listen on
  int port = 18481;                // 0 = an ephemeral port (see P2pServer::port)
  // Device id prefixes the server accepts ("ZRVX"); empty = every prefix.
  std::vector<std::string> accepted_prefixes;
  // A device last seen longer ago than this counts as never logged in (-6).
  int offline_after_sec = 300;
  // Relayed sessions at once; 0 = no relay service (connects needing it get -10).
  int relay_capacity = 64;
  // How long a connect with the wake-up flag waits for a sleeping device.
  int wake_timeout_ms = 5000;
};

class P2pServer {
 public:
  P2pServer();
  ~P2pServer();  // Stop()
  P2pServer(const P2pServer&) = delete;
  P2pServer& operator=(const P2pServer&) = delete;

  // Binds and starts serving. False (with `error` filled when not null) when
  // the address cannot be bound or the server already runs.
  bool Start(const P2pServerOptions& options, std::string* error = nullptr);

  // The bound port (useful after Start with port 0); 0 when not running.
  int port() const;

  // Closes every connection and relay and joins every thread. Safe twice.
  void Stop();

  // Devices logged in right now.
  int OnlineDeviceCount() const;

  class Impl;

 private:
  std::unique_ptr<Impl> impl_;
};
