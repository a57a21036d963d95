// DeviceNode: connect flags and passwords from the record, the retry with a
// refreshed record after an authentication failure, LAN-only mode, and the
// background connect.
#include "device/device_node.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "account/quarn_server.h"
#include "app/config.h"
#include "device/command_protocol.h"
#include "device/result_codes.h"
#include "sim/account/account_service.h"
#include "sim/scenario/scenario.h"
#include "tests/devmedia/devmedia_world.h"

namespace {

using namespace std::chrono_literals;

// Copies the camera's identity and password into a record. The id "77" matches the device id in
// AuthRetry's scenario. connect_way is left at its default.
DeviceRecord RecordFor(const SimCameraConfig& c) {
  DeviceRecord d;
  d.id = "77";
  d.uuid = c.uuid;
  d.p2p_id = c.p2p_id;
  d.password = c.password;
  d.device_type = c.device_type;
  return d;
}

// Each row ties a device type and connect_way to the flag byte the camera receives on connect.
// "4gsimcam" appears twice with different flags for "sim" and "wifi", so the flags depend on
// connect_way as well as the type.
TEST(DeviceNode, FlagsAndPasswordComeFromTheRecord) {
  struct Case {
    const char* type;
    const char* way;
    uint8_t flags;
    bool token;  // a low-power camera: the time token, whatever the password says
  } cases[] = {
      {"wifi", "wifi", 0x08, false},    {"lpwifi", "", 0x7E, true},
      {"lpsim", "sim", 0x7D, true},     {"drsim", "", 0x1E, false},
      {"4gsimcam", "sim", 0x1E, false}, {"4gsimcam", "wifi", 0x08, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    // Each case starts its own camera with a fresh p2p id, so no case reuses another's session.
    TestCameraOptions options;
    options.config = MediaCameraConfig(1, c.type);
    auto camera = StartTestCamera(options);
    DeviceRecord record = RecordFor(options.config);
    record.connect_way = c.way;
    if (c.token) record.password = "not-the-password";
    DeviceNode node(record, nullptr);
    // No client exists until the first connect.
    EXPECT_EQ(node.client(), nullptr);
    EXPECT_EQ(node.ConnectNow(), 0);
    EXPECT_EQ(node.last_connect_result(), 0);
    EXPECT_EQ(camera->last_connect_flags(), c.flags);
    ASSERT_NE(node.client(), nullptr);
    EXPECT_TRUE(node.client()->IsConnected());
    EXPECT_EQ(node.client()->device_id(), options.config.p2p_id);
  }
  // MediaCameraConfig makes uuids of the form "uuid-" plus the p2p id, so this finds the uuid
  // logged by at least one of the connects.
  EXPECT_NE(DevmediaWorld::ReadLog().find("uuid: uuid-ZRVX-"), std::string::npos);
}

// The account service knows the camera's current password; the node's record
// is stale.
class AuthRetry : public ::testing::Test {
 protected:
  // The camera's password is "new-pw", and the account service lists service_password for device
  // 77. The node refreshes its record through qs_, which is logged in here. The values are pasted
  // into the JSON unescaped, so they must not contain quotes.
  void Begin(const char* type, const std::string& service_password) {
    TestCameraOptions options;
    options.config = MediaCameraConfig(1, type);
    options.config.password = "new-pw";
    camera_ = StartTestCamera(options);
    config_ = options.config;
    std::string scenario = R"({"accounts": [{"user": "node@example.com", "password": "pw",
        "devices": [{"id": 77, "uuid": ")" +
                           config_.uuid + R"(", "p2p_id": ")" + config_.p2p_id +
                           R"(", "password": ")" + service_password + R"(", "device_type": ")" +
                           type + R"(", "is_online": 1}]}]})";
    std::string error;
    ASSERT_TRUE(ParseScenario(scenario, time(nullptr), &scenario_, &error)) << error;
    // Port 0 lets the service choose a free port, and BaseUrl passes its address to the client
    // below.
    service_ = std::make_unique<AccountService>(scenario_, "127.0.0.1", 0);
    ASSERT_TRUE(service_->Start(&error)) << error;
    qs_ = std::make_unique<CQuarnServer>();
    ASSERT_EQ(qs_->InitEndpointsAt(service_->BaseUrl()), 0);
    ASSERT_EQ(qs_->Login("node@example.com", "pw"), 0);
  }
  // The client is destroyed before the service stops. service_ is null if Begin stopped at an
  // assertion before creating it.
  void TearDown() override {
    qs_.reset();
    if (service_) service_->Stop();
  }
  // "old-pw" never matches the camera's "new-pw", so the node's first authentication always fails.
  DeviceRecord StaleRecord() {
    DeviceRecord d = RecordFor(config_);
    d.password = "old-pw";
    return d;
  }

  SimCameraConfig config_;
  std::unique_ptr<TestCamera> camera_;
  Scenario scenario_;
  std::unique_ptr<AccountService> service_;
  std::unique_ptr<CQuarnServer> qs_;
};

// Two authenticate commands are expected, the failing stale one and the one after a single
// /device/list fetch. The node then keeps the refreshed password in its record.
TEST_F(AuthRetry, ARefreshedPasswordSucceeds) {
  Begin("wifi", "new-pw");
  DeviceNode node(StaleRecord(), qs_.get());
  EXPECT_EQ(node.ConnectNow(), 0);
  EXPECT_EQ(camera_->CountCommands(CMD_AUTHENTICATE), 2);
  EXPECT_EQ(service_->RequestCount("/device/list"), 1);
  EXPECT_EQ(node.record().password, "new-pw");
  EXPECT_TRUE(node.client()->IsConnected());
}

// The refresh replaces the stale uuid with the service's, and the second attempt succeeds.
TEST_F(AuthRetry, ALowPowerCameraRetriesWithThePlainPassword) {
  Begin("lpwifi", "new-pw");
  DeviceRecord stale = StaleRecord();
  stale.uuid = "a-uuid-the-camera-does-not-have";  // the time token fails
  DeviceNode node(stale, qs_.get());
  EXPECT_EQ(node.ConnectNow(), 0);
  EXPECT_EQ(camera_->CountCommands(CMD_AUTHENTICATE), 2);
  EXPECT_EQ(node.record().uuid, config_.uuid);
}

// The service's password is also wrong, yet still exactly two attempts are made: the node retries
// once and keeps the failure code.
TEST_F(AuthRetry, ASecondFailureStays) {
  Begin("wifi", "still-wrong");
  DeviceNode node(StaleRecord(), qs_.get());
  EXPECT_EQ(node.ConnectNow(), DEV_ERR_AUTH_FAILED);
  EXPECT_EQ(node.last_connect_result(), DEV_ERR_AUTH_FAILED);
  EXPECT_EQ(camera_->CountCommands(CMD_AUTHENTICATE), 2);
  EXPECT_FALSE(node.client()->IsConnected());

  DeviceNode alone(StaleRecord(), nullptr);  // no account service: no retry
  EXPECT_EQ(alone.ConnectNow(), DEV_ERR_AUTH_FAILED);
  // The node without a service makes one attempt, so the count goes from 2 to 3.
  EXPECT_EQ(camera_->CountCommands(CMD_AUTHENTICATE), 3);
}

// The same node that was refused later connects after lan_only is reset, so the setting is read at
// each connect, not when the node is made. lan_only is written into the shared configuration
// folder, so it is reset to 0 before the test ends.
TEST(DeviceNode, LanOnlyRefusesEveryConnect) {
  TestCameraOptions options;
  options.config = MediaCameraConfig(1);
  auto camera = StartTestCamera(options);
  ASSERT_TRUE(WriteConfigInt("env", "lan_only", 1));
  DeviceNode node(RecordFor(options.config), nullptr);
  EXPECT_EQ(node.ConnectNow(), DEV_ERR_OFFLINE);
  EXPECT_EQ(node.last_connect_result(), DEV_ERR_OFFLINE);
  ASSERT_TRUE(WriteConfigInt("env", "lan_only", 0));
  // The refusal happened before any authentication reached the camera.
  EXPECT_EQ(camera->CountCommands(CMD_AUTHENTICATE), 0);
  EXPECT_EQ(node.ConnectNow(), 0);
}

// result starts at 1 so that a callback reporting 0 is visible. calls and result are atomics
// because the callback runs on the connecting thread.
struct Done {
  std::atomic<int> calls{0};
  std::atomic<int> result{1};
  std::thread::id thread;
  static void Callback(DeviceNode* node, int result, void* context) {
    auto* self = static_cast<Done*>(context);
    self->result = result;
    self->thread = std::this_thread::get_id();
    self->calls++;
  }
};

TEST(DeviceNode, BackgroundConnectAndDisconnect) {
  TestCameraOptions options;
  options.config = MediaCameraConfig(2);
  auto camera = StartTestCamera(options);
  DeviceNode node(RecordFor(options.config), nullptr);
  Done done;
  // With no background connect started, the wait returns 0 at once.
  EXPECT_EQ(node.WaitUntilP2pConnectingFinished(), 0);  // nothing to wait for
  ASSERT_TRUE(node.StartConnecting(Done::Callback, &done));
  ASSERT_NE(node.client(), nullptr);  // made before the thread starts
  EXPECT_EQ(node.WaitUntilP2pConnectingFinished(), 0);
  EXPECT_FALSE(node.IsConnecting());
  EXPECT_EQ(done.calls, 1);
  EXPECT_EQ(done.result, 0);
  // The callback ran on a thread other than the test's.
  EXPECT_NE(done.thread, std::this_thread::get_id());
  EXPECT_TRUE(node.client()->IsConnected());
  EXPECT_NE(
      DevmediaWorld::ReadLog().find("WaitUntilP2pConnectingFinished() of [" + options.config.uuid +
                                    "," + options.config.p2p_id + "] takes time(ms): "),
      std::string::npos);
  node.Disconnect();
  EXPECT_FALSE(node.client()->IsConnected());
  // A second Disconnect on an already disconnected node is also exercised.
  node.Disconnect();

  // A failing background connect reports its code; a new one replaces it.
  DeviceRecord wrong = RecordFor(options.config);
  wrong.password = "wrong";
  DeviceNode failing(wrong, nullptr);
  Done failed;
  ASSERT_TRUE(failing.StartConnecting(Done::Callback, &failed));
  // The wait returns the background connect's own result code.
  EXPECT_EQ(failing.WaitUntilP2pConnectingFinished(), DEV_ERR_AUTH_FAILED);
  EXPECT_EQ(failed.result, DEV_ERR_AUTH_FAILED);
  // A callback is optional, and a new start after a failure runs again with the same result.
  ASSERT_TRUE(failing.StartConnecting(nullptr, nullptr));
  EXPECT_EQ(failing.WaitUntilP2pConnectingFinished(), DEV_ERR_AUTH_FAILED);
}

// The node goes out of scope right after StartConnecting, so its destructor must wait for the
// callback, which has run once with 0 by the time the scope ends. The camera then eventually
// reports no session.
TEST(DeviceNode, DestroyingANodeWaitsForItsConnectAndClosesTheSession) {
  TestCameraOptions options;
  options.config = MediaCameraConfig(1);
  auto camera = StartTestCamera(options);
  Done done;
  {
    DeviceNode node(RecordFor(options.config), nullptr);
    ASSERT_TRUE(node.StartConnecting(Done::Callback, &done));
  }
  EXPECT_EQ(done.calls, 1);
  EXPECT_EQ(done.result, 0);
  EXPECT_TRUE(Eventually([&] { return camera->WaitForSession(0) < 0; }));
}

}  // namespace
