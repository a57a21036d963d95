// CQuarnServer: the client of the cloud account service.
//
// Every request is a JSON POST through HttpPost; authenticated requests go
// through PostWithToken, which renews an expired token once by signing in
// again with the stored account. Operations block the calling thread; each
// request has a connect time-out and an overall time-out ([env]
// http_connect_timeout, [env] http_timeout), so a silent server ends in an
// error, never a hang.
//
// Thread-safety: every operation may be called from any thread. The stored
// strings (API base, cookie, token, account name and password) are guarded by
// one mutex that is never held during a transfer.
#pragma once

#include <cjson/cJSON.h>

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "account/cloud_record.h"
#include "account/device_record.h"
#include "account/json_ref.h"

// Result codes of the account service client besides 0, the service's own
// failure codes (positive "code" values) and HTTP statuses outside 200-299.
enum : int {
  QS_FAILED = -1,              // the body could not be built; "ok" != 1 with "code" 0; no data
  QS_BAD_RESPONSE = -10012,    // a 2xx answer whose body is not a JSON object
  QS_TRANSFER_ERROR = -10013,  // connection, name resolution, TLS, time-out, read error
  QS_TOKEN_EXPIRED = 51023,    // the service's code for an expired token
  QS_HTTP_UNAUTHORIZED = 401,  // HTTP status for an expired token
};

// The device list is fetched in pages of this many cameras.
inline constexpr int kDeviceListPageSize = 200;
// At most this many pages are fetched (10000 cameras), whatever the service says.
inline constexpr int kDeviceListMaxPages = 50;
// A response body larger than this is refused (transfer error) instead of
// growing the buffer without bound.
inline constexpr size_t kMaxResponseBytes = 16u << 20;

class CQuarnServer {
 public:
  // What discovery calls once the service endpoints are known: the P2P
  // transport's start, and its shut-down when this client goes away. Filled
  // by the device-session code; empty hooks do nothing.
  struct TransportHooks {
    std::function<void()> init;    // after every successful InitEndpoints
    std::function<void()> deinit;  // in the destructor, when init ran
  };

  // Loads the transfer library (the process exits with code 1 when it is missing).
  CQuarnServer();
  ~CQuarnServer();
  CQuarnServer(const CQuarnServer&) = delete;
  CQuarnServer& operator=(const CQuarnServer&) = delete;

  void SetTransportHooks(TransportHooks hooks);

  // POSTs `body` (may be null) to `url`. On success (HTTP 2xx, "ok" = 1)
  // returns 0 and, when `out_data` is given, moves the answer's "data" member
  // into it (empty when the answer has none). Else a result code (see above).
  int HttpPost(const std::string& url, const cJSON* body, JsonRef* out_data);

  // HttpPost with "token" appended to `body`; on 401 or 51023 signs in again
  // with the stored account and repeats the request once with the new token.
  int PostWithToken(const std::string& url, cJSON* body, JsonRef* out_data);

  // Endpoint discovery at [env] discovery_url_test when `test` is non-zero,
  // else [env] discovery_url. Runs the transport's init hook on success.
  int InitEndpoints(int test);
  // The same at an explicit discovery base URL.
  int InitEndpointsAt(const std::string& discovery_base);

  // Signs in with a phone number or an e-mail address (an account name that
  // contains "@") and stores the token and the account for renewal.
  int Login(const std::string& user, const std::string& password);

  // All cameras of the account (every page).
  int GetDeviceList(std::vector<DeviceRecord>* out);
  // Refreshes one camera's record; an answer without items leaves `record`
  // untouched and returns QS_FAILED.
  int GetDevice(const std::string& device_id, DeviceRecord* record);
  // The cloud recordings between `from` and `to` (seconds since 1970; sent as
  // local time), sorted and merged.
  int GetVideoRecord(const std::string& device_id, int64_t from, int64_t to,
                     std::vector<CloudRecord>* out);
  // The object-storage credentials of a camera's storage location; the data
  // object is handed over whole (empty when the answer had none).
  int GetDeviceToken(const std::string& device_id, uint32_t ossid, JsonRef* out_credentials);

  std::string ApiBase() const;
  std::string Token() const;
  std::string AccountName() const;

 private:
  std::string ApiUrl(const char* path) const;
  void StoreCookies(const std::string& cookie);
  std::string CookieString() const;

  mutable std::mutex mutex_;  // guards the fields below; never held during a transfer
  std::string api_base_;
  std::string cookie_;
  std::string token_;
  std::string account_name_;
  std::string account_password_;
  TransportHooks transport_;
  bool transport_started_ = false;
};
