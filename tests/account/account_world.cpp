/*
 * Builds the account integration test world. Each test gets a fresh temporary configuration folder
 * with logging sent into it, the test scenario parsed against the current time, the simulated
 * account service started on a port it picks itself, and a new client. SignIn points the client's
 * endpoint discovery at that service before logging in. TearDown undoes this in reverse: the
 * client is dropped, the service stopped and logging returned to the console before the folder is
 * deleted.
 */
#include "tests/account/account_world.h"

#include <stdlib.h>
#include <time.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/config.h"
#include "base/log.h"

std::string TestScenarioText() {
  std::ostringstream many;
  for (int i = 1; i <= kManyDevices; ++i) {
    many << (i > 1 ? "," : "") << R"({"id": )" << 500000 + i << R"(, "uuid": "M)" << i
         << R"(", "name": "Many )" << i << R"(", "device_type": "wifi", "is_online": 1})";
  }
  return std::string(R"({
  "account_service": {"token_lifetime_sec": 3600, "expired_token_reply": 401},
  "accounts": [
   {"user": "alice@example.com", "password": "secret", "devices": [
     {"id": 1, "name": "Cam One", "uuid": "U1", "p2p_id": "P-1", "password": "dpw1",
      "image_path": "{base}/thumb/U1.jpg", "des_key": "k1", "device_type": "wifi",
      "p2p_platform": "PPCS-SERVERS", "is_online": 1, "connect_way": "wifi",
      "server_data": {"expiration_time": 1893456000, "mode": "CONTINUOUS", "save_days": 7},
      "cloud_records": [
        {"day": -1, "time": "08:00:00", "duration": 60, "tag": "motion", "ossid": "1"},
        {"day": -1, "time": "08:01:00", "duration": 60, "tag": "motion", "ossid": "1"},
        {"day": -1, "time": "08:01:30", "duration": 30, "tag": "body", "ossid": "1", "is_body": 1,
         "image_path": "{base}/thumb/U1-b.jpg"},
        {"day": -1, "time": "09:00:00", "duration": 60, "tag": "sound", "ossid": "2"},
        {"day": -2, "time": "10:00:00", "duration": 60, "tag": "motion", "ossid": "1"}],
      "storage": {"1": {"from": "ctyun", "AccessKeyId": "AK", "AccessKeySecret": "SK",
                        "SecurityToken": "ST", "endPoint": "http://127.0.0.1:9", "bucket": "b",
                        "rootPath": "r"}},
      "camera": {"lenses": 2}},
     {"id": 2, "name": "Cam Two", "uuid": "U2", "device_type": "lpsim", "is_online": 0,
      "car_server_data": {"expiration_time": 99, "mode": "continuous", "save_days": 3},
      "sim_server_data": {"type": "yearly", "expiration_time": 77}}]},
   {"user": "13800138000", "password": "phone-pw", "devices": [
     {"id": 3, "name": "Phone Cam", "uuid": "U3", "device_type": "sim", "is_online": 1}]},
   {"user": "many@example.com", "password": "many-pw", "devices": [)") +
         many.str() + "]}]}";
}

void AccountWorld::SetUp() {
  // mkdtemp replaces the XXXXXX in place, so pattern then holds the name of the folder it created.
  char pattern[] = "/tmp/zorvix-account-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  dir_ = pattern;
  // SetEnv below writes config.ini of this folder, so the folder must be set first.
  InitConfigDir("Zorvix", dir_);
  LogInit(LOG_TO_FILE, (dir_ + "/zorvix.log").c_str(), 0);
  LogSetLevel(LOG_MILESTONE);
  // A quiet server must not keep a test waiting for long.
  SetEnv("http_timeout", 10);

  // This one moment anchors the scenario's relative days and times, and tests reuse it as now_.
  now_ = static_cast<int64_t>(time(nullptr));
  std::string error;
  ASSERT_TRUE(ParseScenario(TestScenarioText(), now_, &scenario_, &error)) << error;
  // Port 0 lets the service take a free port; tests reach it through BaseUrl().
  sim_ = std::make_unique<AccountService>(scenario_, "127.0.0.1", 0);
  ASSERT_TRUE(sim_->Start(&error)) << error;
  qs_ = std::make_unique<CQuarnServer>();
}

void AccountWorld::TearDown() {
  qs_.reset();
  if (sim_) sim_->Stop();
  sim_.reset();
  // Logging leaves the file before the folder holding zorvix.log is removed.
  LogInit(LOG_TO_CONSOLE, nullptr, 0);
  std::error_code ec;
  // The error_code form keeps a removal failure from throwing.
  std::filesystem::remove_all(dir_, ec);
}

void AccountWorld::SignIn(const char* user, const char* password) {
  ASSERT_EQ(qs_->InitEndpointsAt(sim_->BaseUrl()), 0);
  ASSERT_EQ(qs_->Login(user, password), 0);
}

std::string AccountWorld::LogText() const {
  std::ifstream in(dir_ + "/zorvix.log");
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void AccountWorld::SetEnv(const char* key, int value) {
  // As a void helper, a failed ASSERT here only returns from SetEnv, so the calling test goes on
  // unless it checks HasFatalFailure.
  ASSERT_TRUE(WriteConfigInt("env", key, value));
}
