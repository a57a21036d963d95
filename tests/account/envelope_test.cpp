// The answer envelope: how HttpPost reads every kind of answer.
#include "base/log.h"
#include "tests/account/account_world.h"

namespace {

using EnvelopeTest = AccountWorld;
using Kind = AccountFault::Kind;

// Each case adds one fault for /device/token, then posts a real request and checks three results:
// the return code, the kind of the data handed back, and what was logged after "request to URL".
// The expected codes are 0 on success, the service's own "code", an HTTP status, or a QS_
// constant.
TEST_F(EnvelopeTest, EveryKindOfAnswer) {
  const std::string big(5000, 'x');  // more than the first 4096 bytes of buffer
  struct Case {
    const char* name;
    Kind kind;
    int status;
    std::string body;
    int expected;
    int data_kind;  // JsonRef kind of the data handed back
    // What the log holds after "request to URL" ("" = not checked; a final
    // "$": the log ends there, as this line has no line break of its own).
    std::string logged;
  } cases[] = {
      {"ok with data", Kind::kCanned, 200, R"({"ok":1,"data":{"a":1}})", 0, JsonRef::kObject, ""},
      {"ok without data", Kind::kCanned, 200, R"({"ok":1})", 0, JsonRef::kNone, ""},
      {"ok 0 with code 0", Kind::kCanned, 200, R"({"ok":0,"code":0,"msg":"nothing"})", QS_FAILED,
       JsonRef::kNone, ": 0(nothing)\n"},
      {"code in any case", Kind::kCanned, 200, R"({"ok":0,"CoDe":777,"msg":"odd"})", 777,
       JsonRef::kNone, ": 777(odd)\n"},
      {"code as text counts as 0", Kind::kCanned, 200, R"({"ok":0,"code":"12"})", QS_FAILED,
       JsonRef::kNone, ""},
      {"no code, no msg", Kind::kCanned, 200, R"({"ok":2})", QS_FAILED, JsonRef::kNone, ": 0()\n"},
      {"OK in capitals", Kind::kCanned, 200, R"({"OK":1,"data":{}})", QS_FAILED, JsonRef::kNone,
       ""},
      {"Data in capitals", Kind::kCanned, 200, R"({"ok":1,"Data":{}})", 0, JsonRef::kNone, ""},
      {"boolean true", Kind::kCanned, 200, R"({"ok":true,"data":{}})", QS_FAILED, JsonRef::kNone,
       ""},
      {"ok as text", Kind::kCanned, 200, R"({"ok":"1","data":{}})", QS_FAILED, JsonRef::kNone, ""},
      {"401 whatever the body", Kind::kCanned, 401, R"({"ok":1,"data":{}})", 401, JsonRef::kNone,
       ", status 401: {\"ok\":1,\"data\":{}}\n"},
      {"other 2xx", Kind::kCanned, 201, R"({"ok":1,"data":[1]})", 0, JsonRef::kArray, ""},
      {"a JSON array", Kind::kCanned, 200, R"([1,2])", QS_BAD_RESPONSE, JsonRef::kNone, ""},
      {"large answer", Kind::kCanned, 200, R"({"ok":1,"data":")" + big + R"("})", 0,
       JsonRef::kString, ""},
      {"empty body", Kind::kEmpty, 0, "", QS_BAD_RESPONSE, JsonRef::kNone, ": $"},
      {"HTML body", Kind::kHtml, 0, "", QS_BAD_RESPONSE, JsonRef::kNone, ": <html>"},
      {"truncated body", Kind::kTruncated, 0, "", QS_BAD_RESPONSE, JsonRef::kNone, ""},
      {"HTTP 500", Kind::kHttp500, 0, "", 500, JsonRef::kNone, ", status 500: "},
  };
  SignIn();  // so that the real answer behind a truncated one is the credentials
  const std::string url = sim_->BaseUrl() + "/device/token";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The fault is added for this case only, right before the post, so each case's answer comes
    // from its own entry.
    sim_->AddFault({"/device/token", c.kind, 0, c.status, c.body, 1});
    cJSON* body = cJSON_CreateObject();
    cJSON_AddStringToObject(body, "device_id", "1");
    cJSON_AddStringToObject(body, "ossid", "1");
    cJSON_AddStringToObject(body, "token", qs_->Token().c_str());
    // The data starts as a stale object so the test can show that HttpPost overwrites it. Every
    // failing case expects kNone, so the stale value never survives a failure.
    JsonRef data = JsonRef::Parse(R"({"stale":1})");
    // The test deletes the body itself after the call, so HttpPost must leave the body owned by
    // the caller.
    EXPECT_EQ(qs_->HttpPost(url, body, &data), c.expected);
    cJSON_Delete(body);
    // Member names are matched differently here. A capitalised "CoDe" still yields 777, but "OK":1
    // is a failure and "Data" gives kNone. Only the numeric 1 counts as ok: true and "1" fail.
    EXPECT_EQ(data.Kind(), c.data_kind);
    // Only the 5000-byte case checks the text itself, which proves the whole answer arrives and
    // not just its first 4096 bytes.
    if (c.name == std::string("large answer")) {
      EXPECT_EQ(data.String(), big);
    }
    // An empty pattern skips the log check. "code as text" and "truncated body", for example, are
    // not checked.
    if (!c.logged.empty()) {
      std::string log = LogText();
      // With a trailing "$" the match is anchored at the end. For "empty body", the log must end
      // exactly with "request to URL: ".
      if (c.logged.back() == '$') {
        EXPECT_TRUE(log.ends_with("request to " + url + c.logged.substr(0, c.logged.size() - 1)))
            << log;
      } else {
        // Without "$" the pattern may appear anywhere in the log text.
        EXPECT_NE(log.find("request to " + url + c.logged), std::string::npos) << log;
      }
    }
  }
}

// A delay of 300 on /service, given in the fault's third field, still lets discovery succeed with
// 0.
TEST_F(EnvelopeTest, DelayedAnswerStillArrives) {
  sim_->AddFault({"/service", Kind::kNone, 300, 200, "", 1});
  EXPECT_EQ(qs_->InitEndpointsAt(sim_->BaseUrl()), 0);
}

// A discovery answer with ok 1 whose data has no "api" member counts as a failure. ApiBase is then
// left empty rather than partly set.
TEST_F(EnvelopeTest, DiscoveryWithoutApiIsAFailure) {
  sim_->AddFault({"/service", Kind::kCanned, 0, 200, R"({"ok":1,"data":{"reg":"x"}})", 1});
  EXPECT_EQ(qs_->InitEndpointsAt(sim_->BaseUrl()), QS_FAILED);
  EXPECT_EQ(qs_->ApiBase(), "");
}

// At LOG_DETAIL the discovery post is logged with its URL, a "?" and the JSON parameters. The raw
// answer, beginning with {"ok":1, is logged as well.
TEST_F(EnvelopeTest, ProtocolDetailIsLoggedAtLevelFive) {
  LogSetLevel(LOG_DETAIL);
  ASSERT_EQ(qs_->InitEndpointsAt(sim_->BaseUrl()), 0);
  std::string log = LogText();
  EXPECT_NE(
      log.find("[CQuarnServer::_init_mc_curl] post: " + sim_->BaseUrl() + "/service?, param:{"),
      std::string::npos)
      << log;
  EXPECT_NE(log.find("[CQuarnServer::_init_mc_curl] {\"ok\":1,"), std::string::npos) << log;
}

}  // namespace
