// Object-storage accessors: the temporary credentials of one camera's storage
// location (ossid), fetched from the account service, and the signed GETs
// made with them.
//
// Threads: an accessor is used by one thread at a time (the download thread
// of the camera's cloud player); CreateAccessor blocks that thread for the
// credential request.
#pragma once

#define CURL_DISABLE_TYPECHECK 1
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "account/curl_library.h"
#include "account/device_record.h"

class CQuarnServer;
class JsonRef;

// The credential set of a storage location, as "/device/token" gives it.
struct StoreCredentials {
  int cs_type = 1;        // from "from": "ctyun" 2, "txyun" 3, anything else 1
  std::string secret;     // "AccessKeySecret"
  std::string key_id;     // "AccessKeyId"
  std::string token;      // "SecurityToken"
  std::string endpoint;   // "endPoint" without its scheme: host[:port]
  std::string bucket;     // "bucket"
  std::string root_path;  // "rootPath": prefix of keys outside the camera's folder
};

// "ctyun" 2, "txyun" 3, anything else (a trailing blank included) 1.
int StorageTypeFromName(const std::string& from);
// Everything up to and including the character after the first "/" is
// dropped ("https://h:1" -> "h:1"); a text without "/" is kept.
std::string EndpointWithoutScheme(const std::string& endpoint);
// Reads the credential object (keys ignoring case; a missing member is empty).
StoreCredentials ReadStoreCredentials(const JsonRef& data);

// The three request header lines of a signed GET of `url` at time `now`:
// the security-token header, "Date: ..." and "Authorization: ...".
std::vector<std::string> RequestHeaderLines(const StoreCredentials& c, const std::string& url,
                                            int64_t now);

class CCsAccessor {
 public:
  virtual ~CCsAccessor() = default;
  virtual int GetType() const = 0;
  // A signed GET of `url` whose body is discarded; the unclassified result.
  virtual int Probe(const std::string& url) = 0;
  // A signed GET of `object_key` into `local_path` (see object_download.h).
  virtual int Download(const std::string& object_key, const std::string& local_path) = 0;
};

class COssAccessor : public CCsAccessor {
 public:
  // `service` is not owned; `uuid` is the camera's folder in the store.
  COssAccessor(CQuarnServer* service, std::string uuid, int32_t ossid,
               const StoreCredentials& credentials);
  ~COssAccessor() override;
  COssAccessor(const COssAccessor&) = delete;
  COssAccessor& operator=(const COssAccessor&) = delete;

  int GetType() const override { return credentials_.cs_type; }
  int Probe(const std::string& url) override;
  int Download(const std::string& object_key, const std::string& local_path) override;

  int32_t ossid() const { return ossid_; }
  const StoreCredentials& credentials() const { return credentials_; }
  // The URL of an object key: "http://" bucket "." endpoint path.
  std::string ObjectUrl(const std::string& object_key) const;

 private:
  CQuarnServer* const service_;
  CurlEasy handle_;  // reused (reset) for every request of this accessor
  const std::string uuid_;
  const int32_t ossid_;
  const StoreCredentials credentials_;
};

// The header builder of signed requests: the arg is a COssAccessor.
curl_slist* BuildRequestHeaders(const char* url, void* accessor);

// Asks the account service for the credentials of (device, ossid) and builds
// an accessor. 0 with the accessor, or the service's result and nothing.
int CreateAccessor(CQuarnServer* service, const DeviceRecord& device, int32_t ossid,
                   std::unique_ptr<CCsAccessor>* out);
