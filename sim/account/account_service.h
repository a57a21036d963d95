// The simulated account service: discovery, sign-in, the device list, a
// day's cloud recordings, storage credentials and thumbnails, over HTTP (or
// HTTPS with a given certificate) on loopback, driven by the scenario.
//
// Tokens expire after a lifetime and are then refused with HTTP 401 or with
// code 51023 (both configurable), so the client's renewal is exercised.
// Faults (delay, HTTP 500, HTML, empty or truncated body, a canned answer)
// can be switched on by the scenario or by a test.
#pragma once

#include <cjson/cJSON.h>

#include <memory>
#include <string>
#include <vector>

#include "sim/scenario/scenario.h"
#include "sim/scenario/sim_service.h"

// Failure codes of the simulated service (besides 51023 for an expired token).
enum : int {
  SIM_BAD_REQUEST = 10001,  // the body is not a JSON object or lacks a member
  SIM_WRONG_PASSWORD = 20001,
  SIM_NO_SUCH_ACCOUNT = 20002,
  SIM_NO_SUCH_DEVICE = 30001,   // unknown id, or a camera of another account
  SIM_NO_SUCH_STORAGE = 30002,  // no credentials for that ossid
};

struct AccountFault {
  enum class Kind { kNone, kHttp500, kHtml, kEmpty, kTruncated, kCanned };
  std::string path;  // "" = every request, else a path such as "/device/list"
  Kind kind = Kind::kNone;
  int delay_ms = 0;  // waited before answering (with any kind)
  int status = 200;  // kCanned: the status
  std::string body;  // kCanned: the body, sent as written
  int times = -1;    // how many answers it spoils; -1 = until cleared
};

// Reads one fault object of a scenario ({"path", "kind", "delay_ms",
// "status", "body", "times"}); false with a reason when it is malformed.
bool ParseAccountFault(const cJSON* json, AccountFault* out, std::string* error);

class AccountService : public ISimService {
 public:
  AccountService(Scenario scenario, std::string host, int port);
  ~AccountService() override;

  const char* Name() const override { return "account"; }
  bool Start(std::string* error) override;
  void Stop() override;
  void Describe(cJSON* ready) const override;

  // Serve HTTPS with this certificate and key (PEM files); call before Start.
  void UseTls(const std::string& cert_file, const std::string& key_file);

  int Port() const;
  // "http://127.0.0.1:PORT" (https with TLS): the discovery base URL.
  std::string BaseUrl() const;
  // The test discovery base: BaseUrl() + "/test".
  std::string TestBaseUrl() const;

  // Controls for tests (after Start; thread-safe).
  void AddFault(const AccountFault& fault);
  void ClearFaults();
  void SetTokenLifetime(int seconds);   // 0: every token is refused at once
  void SetExpiredTokenReply(int code);  // 401 (HTTP status) or 51023 (code in the body)
  void ExpireAllTokens();
  int RequestCount(const std::string& path) const;
  std::string LastRequestBody(const std::string& path) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// zorvix-sim's factory of the account service.
std::unique_ptr<ISimService> MakeAccountSimService(const SimOptions& options,
                                                   const Scenario& scenario);
