// The device side of the transport (the simulated cameras): one logged-in
// device with its listening socket. Two threads per device:
//   login    - logs in to the P2P server, sends heartbeats (and the awake
//              state), takes wake-up and relay requests; logs in again when
//              the server goes away;
//   acceptor - accepts direct connections and opens the relay connections
//              the server asks for, does the handshake, and queues the new
//              sessions for P2pDeviceAccept (refusing beyond the maximum).
#pragma once

#include <netinet/in.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "transport/init_string.h"
#include "transport/net.h"
#include "transport/p2p_api.h"

namespace p2p {

class Device {
 public:
  Device(const P2pDeviceConfig& config, std::vector<P2pServerAddress> servers);
  ~Device();  // Close()
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;

  // Opens the listening socket, starts the threads and waits (bounded) for
  // the first login answer. 0, or -4 / -8 (refused by the server), -22, -5.
  int Start();
  int Accept(uint32_t timeout_ms, uint8_t* flags);
  void Break();
  void Close();  // safe twice
  int WaitWakeup(uint32_t timeout_ms);
  void SetAwake(bool awake);
  void BlockDirect(bool blocked);

 private:
  struct RelayOrder {
    uint64_t token;
    sockaddr_in server;
  };

  void LoginLoop();
  // Serves one login connection until it fails or the device closes.
  void RunLoggedIn(int fd);
  void AcceptorLoop();
  void JoinRelay(const RelayOrder& order);
  void HandleIncoming(UniqueFd fd, uint8_t mode);
  int CountLiveSessionsLocked();
  void SetLoginResult(int result);
  int SendHeartbeat(int fd);

  const std::string id_;
  const std::vector<P2pServerAddress> servers_;
  const int max_sessions_;
  const bool direct_reachable_;
  const int keep_alive_sec_;
  UniqueFd listener_;
  uint16_t listen_port_ = 0;
  CancelToken stop_;           // Close(): ends every wait of both threads
  CancelToken login_poke_;     // the awake state changed: send a heartbeat now
  CancelToken acceptor_poke_;  // a relay order was queued
  std::thread login_thread_;
  std::thread acceptor_thread_;
  std::mutex close_mu_;  // serialises Close(); guards closed_threads_
  bool closed_threads_ = false;

  std::mutex mu_;  // guards everything below
  std::condition_variable changed_;
  bool closed_ = false;
  bool awake_;
  bool block_direct_ = false;
  int login_result_ = 1;  // 1 = no answer yet
  sockaddr_in wan_{};
  std::deque<std::pair<int, uint8_t>>
      pending_;                // sessions waiting for Accept, with the viewer's flags
  std::vector<int> sessions_;  // every session made and not closed by Close()
  std::deque<RelayOrder> relay_orders_;
  bool accept_break_ = false;  // one P2pDeviceBreak ends one accept (pending or next)
  bool wake_break_ = false;
  bool wake_pending_ = false;
};

}  // namespace p2p
