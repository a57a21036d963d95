// A P2P server on an ephemeral loopback port, the viewer side initialised
// for it, and simulated devices logged in to it.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "transport/init_string.h"
#include "transport/p2p_api.h"
#include "transport/p2p_server.h"

// One logged-in device; closed when it goes out of scope.
struct TestDevice {
  int handle = -1;
  int Accept(uint32_t timeout_ms = 3000, uint8_t* flags = nullptr) const {
    return P2pDeviceAccept(handle, timeout_ms, flags);
  }
  ~TestDevice() {
    if (handle >= 0) P2pDeviceClose(handle);
  }
};

struct DeviceSetup {
  std::string id = "ZRVX-000123-ABCDE";
  int max_sessions = 4;
  bool direct = true;
  int keep_alive_sec = 0;
  bool asleep = false;
};

class TransportTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Restarts the server with other options (port 0 is forced).
  void RestartServer(const P2pServerOptions& options);
  // Viewer side with the given keep-alive seconds.
  void InitViewer(int alive_sec);
  std::string InitString() const;
  void OpenDevice(const DeviceSetup& setup, TestDevice* device) const;

  // Connects the viewer, and accepts on the device: both session ids.
  void ConnectPair(const TestDevice& device, const std::string& id, uint8_t flags, int* viewer,
                   int* dev) const;

  P2pServer server_;
  P2pServerOptions options_;
};

// Reads exactly `size` bytes (retrying on time-outs); the last code.
int ReadAll(int session, uint8_t channel, char* buffer, int size, uint32_t timeout_ms = 5000);

double MsSince(std::chrono::steady_clock::time_point start);
