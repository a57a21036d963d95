/*
 * Turns the account service's credential reply into an object that makes signed GETs against a
 * camera's storage location. CreateAccessor asks the service for the credentials,
 * ReadStoreCredentials normalises them, and a COssAccessor keeps them together with one curl
 * handle. Download and Probe hand the curl layer a URL plus BuildRequestHeaders, with the accessor
 * as that callback's argument. Each call of the callback signs afresh with the current wall-clock
 * time, using the Date, token and Authorization form that matches the storage type.
 */
#include "cloud/cs_accessor.h"

#include <time.h>

#include "account/curl_library.h"
#include "account/json_ref.h"
#include "account/quarn_server.h"
#include "cloud/object_download.h"
#include "cloud/store_signing.h"

// Exact, case-sensitive match: "Ctyun" or "ctyun " falls through to OSS.
int StorageTypeFromName(const std::string& from) {
  if (from == "ctyun") return CS_TYPE_S3;
  if (from == "txyun") return CS_TYPE_COS;
  return CS_TYPE_OSS;
}

std::string EndpointWithoutScheme(const std::string& endpoint) {
  size_t slash = endpoint.find('/');
  if (slash == std::string::npos) return endpoint;
  return slash + 2 <= endpoint.size() ? endpoint.substr(slash + 2) : std::string();
}

StoreCredentials ReadStoreCredentials(const JsonRef& data) {
  StoreCredentials c;
  const int cs_type = StorageTypeFromName(data["from"].String());
  c.secret = data["AccessKeySecret"].String();
  c.key_id = data["AccessKeyId"].String();
  c.token = data["SecurityToken"].String();
  c.endpoint = EndpointWithoutScheme(data["endPoint"].String());
  c.bucket = data["bucket"].String();
  c.root_path = data["rootPath"].String();
  c.cs_type = cs_type;
  return c;
}

std::vector<std::string> RequestHeaderLines(const StoreCredentials& c, const std::string& url,
                                            int64_t now) {
  static const char* kTokenHeaders[] = {
      "x-oss-security-token:", "x-amz-security-token:", "x-cos-security-token:"};
  // An out-of-range type falls back to OSS, which keeps the kTokenHeaders index below within 0..2.
  const int type = c.cs_type >= 1 && c.cs_type <= 3 ? c.cs_type : CS_TYPE_OSS;
  const std::string date = HttpDate(now);
  const std::string path = UrlPath(url);
  std::string auth;
  if (type == CS_TYPE_COS) {
    CosSignInput in;
    in.secret = c.secret;
    in.key_id = c.key_id;
    in.token = c.token;
    in.path = path;
    in.date = date;
    std::string endpoint = c.endpoint;
    if (endpoint.rfind("http://", 0) == 0)
      endpoint.erase(0, 7);
    else if (endpoint.rfind("https://", 0) == 0)
      endpoint.erase(0, 8);
    in.host = c.bucket + "." + endpoint;
    in.now = now;
    auth = CosSign(in);
  } else {
    const std::string signature =
        OssSignature(c.secret, OssStringToSign(type, date, c.token, c.bucket, path));
    // S3 and OSS share one signature form and differ only in the scheme word before the key id.
    auth = std::string(type == CS_TYPE_S3 ? "AWS " : "OSS ") + c.key_id + ":" + signature;
  }
  // The token header is its prefix joined directly to the token with no space, and it is sent even
  // when the token is empty.
  return {kTokenHeaders[type - 1] + c.token, "Date: " + date, "Authorization: " + auth};
}

// If any append fails, the partial list is freed and null is returned. On success the caller owns
// the list.
curl_slist* BuildRequestHeaders(const char* url, void* accessor) {
  const auto* a = static_cast<const COssAccessor*>(accessor);
  const CurlFunctions& curl = Curl();
  curl_slist* list = nullptr;
  for (const std::string& line :
       RequestHeaderLines(a->credentials(), url, static_cast<int64_t>(time(nullptr)))) {
    curl_slist* next = curl.slist_append(list, line.c_str());
    if (!next) {
      curl.slist_free_all(list);
      return nullptr;
    }
    list = next;
  }
  return list;
}

COssAccessor::COssAccessor(CQuarnServer* service, std::string uuid, int32_t ossid,
                           const StoreCredentials& credentials)
    : service_(service),
      handle_(Curl().easy_init()),
      uuid_(std::move(uuid)),
      ossid_(ossid),
      credentials_(credentials) {}

COssAccessor::~COssAccessor() = default;

std::string COssAccessor::ObjectUrl(const std::string& object_key) const {
  // Keys of this camera's own folder are used as they are; others go under
  // the root path.
  std::string_view key = object_key;
  if (!key.empty() && key[0] == '/') key.remove_prefix(1);
  std::string path;
  if (key.compare(0, uuid_.size(), uuid_) == 0) {
    path = object_key;
  } else {
    // Example: with root_path "r", both "x.data" and "/x.data" become "/r/x.data".
    path = "/" + credentials_.root_path;
    if (object_key.empty() || object_key[0] != '/') path += "/";
    path += object_key;
  }
  // Objects always travel over plain HTTP, whatever scheme the credentials named.
  return "http://" + credentials_.bucket + "." + credentials_.endpoint + path;
}

int COssAccessor::Download(const std::string& object_key, const std::string& local_path) {
  // The handle is null when easy_init failed in the constructor, so each request reports
  // CURLE_FAILED_INIT.
  if (!handle_) return CURLE_FAILED_INIT;
  return DownloadCloudFile(credentials_.cs_type, handle_.get(), ObjectUrl(object_key), local_path,
                           &BuildRequestHeaders, this);
}

int COssAccessor::Probe(const std::string& url) {
  if (!handle_) return CURLE_FAILED_INIT;
  // The response context only gathers the reply, which is then dropped; the caller gets only the
  // PerformRequest result.
  ResponseContext ctx;
  StoreRequest request;
  request.handle = handle_.get();
  request.url = url;
  request.build_headers = &BuildRequestHeaders;
  request.build_arg = this;
  request.response = &ctx;
  return PerformRequest(request);
}

int CreateAccessor(CQuarnServer* service, const DeviceRecord& device, int32_t ossid,
                   std::unique_ptr<CCsAccessor>* out) {
  // Cleared first, so a caller that gets a nonzero result always finds *out empty.
  out->reset();
  JsonRef data;
  int rc = service->GetDeviceToken(device.id, static_cast<uint32_t>(ossid), &data);
  if (rc != 0) return rc;
  *out = std::make_unique<COssAccessor>(service, device.uuid, ossid, ReadStoreCredentials(data));
  return 0;
}
