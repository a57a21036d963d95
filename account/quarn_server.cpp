// The account service's operations: discovery, sign-in, the device list,
// one device, a day's cloud recordings and storage credentials.
#include "account/quarn_server.h"

#include <time.h>

#include <cinttypes>
#include <cstdio>
#include <memory>
#include <set>

#include "account/cjson_ptr.h"
#include "account/curl_library.h"
#include "app/config.h"
#include "base/local_time.h"
#include "base/log.h"

namespace {

using CJsonBody = CJsonPtr;

// A request body: an object whose members are all JSON strings, in order.
CJsonBody Body(std::initializer_list<std::pair<const char*, std::string>> members) {
  // Every value becomes a JSON string, numbers included (for example "page"); PostWithToken may
  // append a "token" member afterwards.
  CJsonBody body(cJSON_CreateObject());
  for (const auto& [key, value] : members) cJSON_AddStringToObject(body.get(), key, value.c_str());
  return body;
}

}  // namespace

// Loading here makes a missing transfer library end the process at construction rather than at the
// first request.
CQuarnServer::CQuarnServer() { Curl(); }

CQuarnServer::~CQuarnServer() {
  // Uses the hooks set now, but only if some init hook ran at discovery.
  if (transport_started_ && transport_.deinit) transport_.deinit();
}

void CQuarnServer::SetTransportHooks(TransportHooks hooks) {
  std::lock_guard<std::mutex> lock(mutex_);
  transport_ = std::move(hooks);
}

std::string CQuarnServer::ApiBase() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return api_base_;
}

std::string CQuarnServer::Token() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return token_;
}

std::string CQuarnServer::AccountName() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return account_name_;
}

std::string CQuarnServer::ApiUrl(const char* path) const { return ApiBase() + path; }

int CQuarnServer::InitEndpoints(int test) {
  return InitEndpointsAt(ReadConfigString(test ? cfg::kDiscoveryUrlTest : cfg::kDiscoveryUrl));
}

int CQuarnServer::InitEndpointsAt(const std::string& discovery_base) {
  CJsonBody body = Body({{"source", "app"}, {"version", "1.0.0.5"}});
  JsonRef data;
  // Sent through PostWithToken, so a token from an earlier sign-in goes along; before any sign-in,
  // none is added.
  int rc = PostWithToken(discovery_base + "/service?", body.get(), &data);
  if (rc != 0) return rc;
  std::string api = data["api"].String();
  // Without an API base no later request could work: not a success.
  if (api.empty()) return QS_FAILED;
  // One trailing slash is dropped because ApiUrl appends paths that begin with '/'.
  if (api.back() == '/') api.pop_back();
  std::function<void()> init;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    api_base_ = api;
    // The hook is copied and called after the lock is released, so it can call back into this
    // client without deadlocking on mutex_.
    init = transport_.init;
    // Once true, this stays true, so the destructor runs deinit even after repeated discoveries.
    transport_started_ = transport_started_ || static_cast<bool>(init);
  }
  if (init) init();
  return 0;
}

int CQuarnServer::Login(const std::string& user, const std::string& password) {
  // An '@' anywhere in the name selects the "email" member; otherwise "phone" is used.
  bool email = user.find('@') != std::string::npos;
  CJsonBody body =
      Body({{email ? "email" : "phone", user}, {"password", password}, {"source", "pc"}});
  JsonRef data;
  int rc = HttpPost(ApiUrl("/auth/login"), body.get(), &data);
  // A success without a data member returns 0 but stores neither the token nor the account.
  if (rc != 0 || !data.Valid()) return rc;
  std::lock_guard<std::mutex> lock(mutex_);
  token_ = data["token"].String();
  account_name_ = user;
  // The password is kept in memory so that PostWithToken can sign in again when the token expires.
  account_password_ = password;
  return 0;
}

int CQuarnServer::GetDeviceList(std::vector<DeviceRecord>* out) {
  out->clear();
  std::set<std::string> seen;  // ids so far: a service that ignores "page" cannot loop us
  for (int page = 1; page <= kDeviceListMaxPages; ++page) {
    CJsonBody body =
        Body({{"page", std::to_string(page)}, {"limit", std::to_string(kDeviceListPageSize)}});
    JsonRef data;
    int rc = PostWithToken(ApiUrl("/device/list"), body.get(), &data);
    if (rc != 0) {
      out->clear();
      return rc;
    }
    JsonRef items = data["items"];
    int n = 0;
    bool new_ids = false;
    if (items.Kind() == JsonRef::kArray) {
      items.ForEach([&](const JsonRef& item) {
        ++n;
        DeviceRecord r;
        ReadDeviceRecord(item, &r);
        // A duplicate id is skipped without setting new_ids, so a page of only known ids ends the
        // loop.
        if (!seen.insert(r.id).second) return;
        new_ids = true;
        out->push_back(std::move(r));
      });
    }
    // n counts every item, duplicates included. A short page (for example 37 items, fewer than
    // 200) or a page with nothing new stops the loop; otherwise it runs at most 50 pages.
    if (n < kDeviceListPageSize || !new_ids) break;
  }
  return 0;
}

int CQuarnServer::GetDevice(const std::string& device_id, DeviceRecord* record) {
  CJsonBody body = Body(
      {{"page", "1"}, {"limit", std::to_string(kDeviceListPageSize)}, {"device_id", device_id}});
  JsonRef data;
  int rc = PostWithToken(ApiUrl("/device/list"), body.get(), &data);
  if (rc != 0) return rc;
  JsonRef items = data["items"];
  // An empty or non-array "items" returns before `record` is touched; only items[0] is read.
  if (items.Kind() != JsonRef::kArray || items.Size() == 0) return QS_FAILED;
  ReadDeviceRecord(items[0], record);
  return 0;
}

int CQuarnServer::GetVideoRecord(const std::string& device_id, int64_t from, int64_t to,
                                 std::vector<CloudRecord>* out) {
  CJsonBody body = Body({{"device_id", device_id},
                         {"start_time", LocalTimeText(from)},
                         {"end_time", LocalTimeText(to)}});
  JsonRef data;
  int rc = PostWithToken(ApiUrl("/device/record_info"), body.get(), &data);
  // Cleared after the transfer on every path, so a failure also leaves an empty list.
  out->clear();
  if (rc != 0 || !data.Valid()) return rc;
  // The data member must be the array itself; an object or any other kind counts as zero records
  // and returns 0.
  const int n = data.Kind() == JsonRef::kArray ? data.Size() : 0;
  LogPrint(LOG_MILESTONE, stdout, "CQuarnServer::GetVideoRecord", "GetVideoRecord: %d records\n",
           n);
  if (n == 0) return 0;
  *out = ReadCloudRecords(data);
  SortAndMergeCloudRecords(out);
  return 0;
}

int CQuarnServer::GetDeviceToken(const std::string& device_id, uint32_t ossid,
                                 JsonRef* out_credentials) {
  char ossid_text[16];
  // The ossid is sent as decimal text; 16 bytes hold the ten digits of the largest uint32 plus the
  // NUL.
  snprintf(ossid_text, sizeof ossid_text, "%u", ossid);
  CJsonBody body = Body({{"device_id", device_id}, {"ossid", ossid_text}});
  return PostWithToken(ApiUrl("/device/token"), body.get(), out_credentials);
}
