// Each operation of the client against the simulated account service.
#include <set>

#include "app/config.h"
#include "tests/account/account_world.h"

namespace {

using QuarnServerTest = AccountWorld;

TEST_F(QuarnServerTest, DiscoveryStoresTheApiBaseAndStartsTheTransport) {
  int inits = 0, deinits = 0;
  // The init hook runs on each successful discovery. The deinit hook runs when the client is
  // destroyed.
  qs_->SetTransportHooks({[&] { ++inits; }, [&] { ++deinits; }});
  ASSERT_EQ(qs_->InitEndpointsAt(sim_->BaseUrl()), 0);
  // The service answers "BASE/": one trailing "/" is removed.
  EXPECT_EQ(qs_->ApiBase(), sim_->BaseUrl());
  EXPECT_EQ(inits, 1);
  // The body is matched in cJSON's formatted form, where a tab follows each colon.
  EXPECT_NE(sim_->LastRequestBody("/service").find("\"version\":\t\"1.0.0.5\""), std::string::npos);

  // The configured bases: [env] discovery_url, or discovery_url_test with the test flag.
  ASSERT_TRUE(WriteConfigString("env", "discovery_url", "http://127.0.0.1:1"));
  ASSERT_TRUE(WriteConfigString("env", "discovery_url_test", sim_->TestBaseUrl()));
  // With the test flag set, discovery reads discovery_url_test and reaches the simulator's
  // /test/service.
  EXPECT_EQ(qs_->InitEndpoints(1), 0);
  EXPECT_EQ(sim_->RequestCount("/test/service"), 1);
  // Without the flag, discovery_url points at port 1 on loopback, where the transfer fails.
  EXPECT_EQ(qs_->InitEndpoints(0), QS_TRANSFER_ERROR);
  // The count is 2, one from each successful discovery. The failed one does not call the init
  // hook.
  EXPECT_EQ(inits, 2);
  qs_.reset();
  // Deinit runs once at destruction, even though init ran twice.
  EXPECT_EQ(deinits, 1);
}

// Login sends the user under "email" or "phone" and never both, always with source "pc". A
// successful sign-in stores the account name and a token. A failed one returns the service's code
// and keeps the previous token.
TEST_F(QuarnServerTest, EmailAndPhoneSignIn) {
  ASSERT_EQ(qs_->InitEndpointsAt(sim_->BaseUrl()), 0);
  struct Case {
    const char* user;
    const char* password;
    int expected;
    const char* sent_key;
    const char* not_sent_key;
  } cases[] = {
      {kEmailUser, kEmailPassword, 0, "\"email\"", "\"phone\""},
      {kPhoneUser, kPhonePassword, 0, "\"phone\"", "\"email\""},
      {kEmailUser, "wrong", SIM_WRONG_PASSWORD, "\"email\"", "\"phone\""},
      {"nobody@example.com", "x", SIM_NO_SUCH_ACCOUNT, "\"email\"", "\"phone\""},
  };
  for (const auto& c : cases) {
    std::string token_before = qs_->Token();
    EXPECT_EQ(qs_->Login(c.user, c.password), c.expected) << c.user;
    std::string body = sim_->LastRequestBody("/auth/login");
    EXPECT_NE(body.find(c.sent_key), std::string::npos) << body;
    EXPECT_EQ(body.find(c.not_sent_key), std::string::npos) << body;
    EXPECT_NE(body.find("\"source\":\t\"pc\""), std::string::npos) << body;
    if (c.expected == 0) {
      EXPECT_EQ(qs_->AccountName(), c.user);
      EXPECT_FALSE(qs_->Token().empty());
    } else {
      EXPECT_EQ(qs_->Token(), token_before) << "a failed sign-in changes nothing";
    }
  }
}

// Each device item fills every DeviceRecord field. The image path is joined to the service base:
// the simulator's base plus "/thumb/U1.jpg".
TEST_F(QuarnServerTest, DeviceListFillsEveryRecord) {
  SignIn();
  std::vector<DeviceRecord> devices;
  ASSERT_EQ(qs_->GetDeviceList(&devices), 0);
  ASSERT_EQ(devices.size(), 2u);
  const DeviceRecord& one = devices[0];
  EXPECT_EQ(one.id, "1");
  EXPECT_EQ(one.name, "Cam One");
  EXPECT_EQ(one.uuid, "U1");
  EXPECT_EQ(one.p2p_id, "P-1");
  EXPECT_EQ(one.password, "dpw1");
  EXPECT_EQ(one.image_path, sim_->BaseUrl() + "/thumb/U1.jpg");
  EXPECT_EQ(one.p2p_platform, "SERVERS");
  EXPECT_EQ(one.cloud_mode, 1);
  EXPECT_EQ(one.cloud_days, 7);
  EXPECT_EQ(one.is_online, 1);
  const DeviceRecord& two = devices[1];
  EXPECT_EQ(two.device_type, "lpsim");
  EXPECT_EQ(two.is_online, 0);
  EXPECT_EQ(two.cloud_expiry, 99);
  EXPECT_EQ(two.cloud_mode, 2);  // "continuous" is not "CONTINUOUS"
  EXPECT_EQ(two.sim_type, "yearly");
  EXPECT_EQ(two.sim_expiry, 77);
  std::string body = sim_->LastRequestBody("/device/list");
  EXPECT_NE(body.find("\"token\""), std::string::npos);
  // The page size goes out as the text "200", not as a number.
  EXPECT_NE(body.find("\"limit\":\t\"200\""), std::string::npos);

  // The other account sees its own camera only.
  SignIn(kPhoneUser, kPhonePassword);
  // Signing in again replaces the list instead of adding to it, so only one camera remains.
  ASSERT_EQ(qs_->GetDeviceList(&devices), 0);
  ASSERT_EQ(devices.size(), 1u);
  EXPECT_EQ(devices[0].uuid, "U3");
}

// The list is fetched page by page until a short page arrives. Ids run from 500001 to 500000 +
// kManyDevices with no duplicates, as the set size confirms.
TEST_F(QuarnServerTest, DeviceListFetchesEveryPage) {
  SignIn(kManyUser, "many-pw");
  std::vector<DeviceRecord> devices;
  ASSERT_EQ(qs_->GetDeviceList(&devices), 0);
  ASSERT_EQ(devices.size(), static_cast<size_t>(kManyDevices));
  EXPECT_EQ(sim_->RequestCount("/device/list"), 3);  // 200 + 200 + 50
  EXPECT_EQ(devices.front().id, "500001");
  EXPECT_EQ(devices.back().id, std::to_string(500000 + kManyDevices));
  std::set<std::string> ids;
  for (const auto& d : devices) ids.insert(d.id);
  EXPECT_EQ(ids.size(), devices.size());
}

TEST_F(QuarnServerTest, DeviceListStopsWhenTheServiceIgnoresThePage) {
  SignIn(kManyUser, "many-pw");
  // Every page answers with the same 200 cameras: no endless loop, no duplicates.
  std::string items;
  for (int i = 0; i < kDeviceListPageSize; ++i) {
    // The ids are 1 to 200, the same on every page.
    items += (i ? "," : "") + std::string(R"({"id":)") + std::to_string(i + 1) + "}";
  }
  // The -1 in the last field, unlike the 1 used elsewhere, applies this answer to every page.
  sim_->AddFault({"/device/list", AccountFault::Kind::kCanned, 0, 200,
                  R"({"ok":1,"data":{"items":[)" + items + "]}}", -1});
  std::vector<DeviceRecord> devices;
  ASSERT_EQ(qs_->GetDeviceList(&devices), 0);
  EXPECT_EQ(devices.size(), static_cast<size_t>(kDeviceListPageSize));
  // The second page brings nothing new, so fetching stops after 2 requests and only the first
  // page's 200 cameras are kept.
  EXPECT_EQ(sim_->RequestCount("/device/list"), 2);
}

// GetDevice asks /device/list for one device_id. An answer with no items returns QS_FAILED and
// leaves every field of the record untouched.
TEST_F(QuarnServerTest, GetDeviceRefreshesOneRecordOrLeavesItAlone) {
  SignIn();
  DeviceRecord record;
  ASSERT_EQ(qs_->GetDevice("2", &record), 0);
  EXPECT_EQ(record.uuid, "U2");
  EXPECT_NE(sim_->LastRequestBody("/device/list").find("\"device_id\":\t\"2\""), std::string::npos);

  // An answer without items: an error, and the record stays as it was.
  EXPECT_EQ(qs_->GetDevice("999", &record), QS_FAILED);
  EXPECT_EQ(record.uuid, "U2");
  EXPECT_EQ(record.device_type, "lpsim");
}

TEST_F(QuarnServerTest, DeviceTokenHandsOverTheCredentials) {
  SignIn();
  JsonRef creds;
  ASSERT_EQ(qs_->GetDeviceToken("1", 1, &creds), 0);
  EXPECT_EQ(creds["from"].String(), "ctyun");
  EXPECT_EQ(creds["accesskeyid"].String(), "AK");  // keys are matched ignoring case
  EXPECT_EQ(creds["SecurityToken"].String(), "ST");
  EXPECT_EQ(creds["endPoint"].String(), "http://127.0.0.1:9");
  // The numeric storage index 1 is sent as the text "1".
  EXPECT_NE(sim_->LastRequestBody("/device/token").find("\"ossid\":\t\"1\""), std::string::npos);

  // A refused request resets creds to invalid, even though it held credentials from the previous
  // call.
  EXPECT_EQ(qs_->GetDeviceToken("1", 7, &creds), SIM_NO_SUCH_STORAGE);
  EXPECT_FALSE(creds.Valid());
  EXPECT_EQ(qs_->GetDeviceToken("3", 1, &creds), SIM_NO_SUCH_DEVICE);  // another account's camera
}

// Both an HTTP 401 and the token-expired code lead to one new sign-in and one repeat of the
// request. That is why /device/list counts two more requests and /auth/login one more.
TEST_F(QuarnServerTest, ExpiredTokenIsRenewedOnce) {
  for (int reply : {QS_HTTP_UNAUTHORIZED, QS_TOKEN_EXPIRED}) {
    SCOPED_TRACE(reply);
    sim_->SetExpiredTokenReply(reply);
    SignIn();
    std::string old_token = qs_->Token();
    int lists = sim_->RequestCount("/device/list");
    int logins = sim_->RequestCount("/auth/login");
    sim_->ExpireAllTokens();
    std::vector<DeviceRecord> devices;
    ASSERT_EQ(qs_->GetDeviceList(&devices), 0);
    EXPECT_EQ(devices.size(), 2u);
    EXPECT_EQ(sim_->RequestCount("/device/list"), lists + 2);
    EXPECT_EQ(sim_->RequestCount("/auth/login"), logins + 1);
    EXPECT_NE(qs_->Token(), old_token);
    // The repeated request carries the new token, once.
    std::string body = sim_->LastRequestBody("/device/list");
    EXPECT_NE(body.find(qs_->Token()), std::string::npos);
    // The old token must not appear in the repeated body, so the repeat was built afresh rather
    // than resent.
    EXPECT_EQ(body.find(old_token), std::string::npos);
  }
}

// With a token lifetime of 0, the renewed token is refused too. The call then returns that refusal
// code rather than signing in a second time, so logins grow by exactly 1 and the list stays empty.
TEST_F(QuarnServerTest, RenewalIsTriedExactlyOnce) {
  for (int reply : {QS_HTTP_UNAUTHORIZED, QS_TOKEN_EXPIRED}) {
    SCOPED_TRACE(reply);
    sim_->SetExpiredTokenReply(reply);
    sim_->SetTokenLifetime(0);  // every token is refused at once
    SignIn();
    int lists = sim_->RequestCount("/device/list");
    int logins = sim_->RequestCount("/auth/login");
    std::vector<DeviceRecord> devices;
    EXPECT_EQ(qs_->GetDeviceList(&devices), reply);
    EXPECT_TRUE(devices.empty());
    EXPECT_EQ(sim_->RequestCount("/device/list"), lists + 2);
    EXPECT_EQ(sim_->RequestCount("/auth/login"), logins + 1);
  }
}

// When renewal fails, the caller gets the sign-in's error code rather than the original expiry.
TEST_F(QuarnServerTest, FailedRenewalReturnsTheSignInResult) {
  SignIn();
  // The stored password no longer works: the sign-in's code comes back.
  sim_->AddFault({"/auth/login", AccountFault::Kind::kCanned, 0, 200,
                  R"({"ok":0,"code":20001,"msg":"wrong password"})", 1});
  sim_->ExpireAllTokens();
  JsonRef creds;
  EXPECT_EQ(qs_->GetDeviceToken("1", 1, &creds), SIM_WRONG_PASSWORD);
}

}  // namespace
