// The world of the account integration tests: a temporary configuration
// folder, a small scenario, the simulated account service on an ephemeral
// loopback port and a fresh client.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "account/quarn_server.h"
#include "sim/account/account_service.h"
#include "sim/scenario/scenario.h"

inline constexpr const char* kEmailUser = "alice@example.com";
inline constexpr const char* kEmailPassword = "secret";
inline constexpr const char* kPhoneUser = "13800138000";
inline constexpr const char* kPhonePassword = "phone-pw";
inline constexpr const char* kManyUser = "many@example.com";  // kManyDevices cameras
inline constexpr int kManyDevices = 450;

// The scenario text of the tests.
std::string TestScenarioText();

class AccountWorld : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Discovery at the simulated service and sign-in; asserts both succeed.
  void SignIn(const char* user = kEmailUser, const char* password = kEmailPassword);
  // The text written to the log file so far.
  std::string LogText() const;
  // Writes an [env] key of config.ini.
  void SetEnv(const char* key, int value);

  std::string dir_;  // temporary folder: config.ini, zorvix.log, certificates
  int64_t now_ = 0;  // the moment the scenario was resolved against
  Scenario scenario_;
  std::unique_ptr<AccountService> sim_;
  std::unique_ptr<CQuarnServer> qs_;
};
