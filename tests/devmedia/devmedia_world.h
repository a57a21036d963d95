// What every media test shares: one P2P server on loopback and an initialised
// transport per test process, a temporary configuration folder with the log,
// fresh camera identities, and bounded waiting.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "sim/camera/sim_camera_config.h"
#include "tests/devmedia/test_camera.h"

// Short keep-alive, so that a silent camera is noticed within seconds.
inline constexpr int kAliveSec = 2;

class DevmediaWorld : public ::testing::Environment {
 public:
  void SetUp() override;
  void TearDown() override;

  static const std::string& InitString();
  static std::string ReadLog();
  static std::string Dir();
};

// A camera identity with a fresh p2p id: `lenses` lenses, SD card, "pbrate".
SimCameraConfig MediaCameraConfig(int lenses = 1, const char* type = "wifi");

// A started test camera; the test fails when it cannot log in.
std::unique_ptr<TestCamera> StartTestCamera(TestCameraOptions options);

// Waits (bounded) until `done` holds.
template <typename Pred>
bool Eventually(Pred done, std::chrono::milliseconds limit = std::chrono::milliseconds(4000)) {
  auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return done();
}
