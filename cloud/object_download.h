// Object downloads over HTTP GET into local files: the signed cloud media
// files of a camera and, unsigned, thumbnails. A download goes to "PATH.tmp"
// and replaces PATH only when the whole body arrived and was written, so a
// cache file is either complete or absent. A store's XML refusal is turned
// into a few program-wide codes by ClassifyStoreError.
//
// Transfers are blocking and bounded by kStoreTransferTimeoutSec; https is
// verified unless [env] insecure_tls is set (as for the account service).
#pragma once

#define CURL_DISABLE_TYPECHECK 1
#include <curl/curl.h>

#include <cstdint>
#include <cstdio>
#include <string>

// Result codes of a download besides 0 (complete), HTTP statuses (a refusal
// without a classified body) and libcurl's own codes (1-99, e.g. 28 time-out,
// 23 a body that could not be written).
enum : int {
  CS_ERR_UNCLASSIFIED = -1,        // an error body whose code is not classified
  CS_ERR_TEMP_FILE = -2001,        // the temporary file could not be created
  CS_ERR_TOO_LARGE = -2002,        // the object is larger than kMaxStoreObjectBytes
  CS_ERR_TIME_SKEWED = 4000001,    // the request time is too far from the store's clock
  CS_ERR_CREDENTIALS = 4000002,    // token, key id or signature invalid or expired
  CS_ERR_ACCESS_DENIED = 4000003,  // an OSS store denied access
};

// True for the three credential codes (the player stops fetching on them).
inline bool IsCredentialError(int rc) { return rc > 4000000 && rc <= CS_ERR_ACCESS_DENIED; }

// A whole transfer may take this long.
inline constexpr long kStoreTransferTimeoutSec = 8;
// No recording slot comes near this; a store announcing or sending more is
// refused before the disk fills (on every retry).
inline constexpr uint64_t kMaxStoreObjectBytes = 64ull << 20;
// Error bodies are kept up to this size (the classifier needs the first few
// lines); what comes after is dropped.
inline constexpr size_t kMaxErrorBodyBytes = 64 * 1024;

// Builds the header list of a request just before it is sent; `url` is the
// request's URL. The caller frees the list after the transfer.
using HeaderBuilder = curl_slist* (*)(const char* url, void* arg);

// Where a response goes: a 2xx body to `file` (when set), anything else to `body`.
struct ResponseContext {
  CURL* handle = nullptr;
  int status = 0;             // HTTP status, 0 until the first data arrived
  FILE* file = nullptr;       // destination of a successful body, or none
  std::string body;           // error bodies (or the whole body without a file), capped
  bool write_failed = false;  // the file refused bytes (a full disk)
  uint64_t limit = 0;         // a 2xx body longer than this fails (0: no limit)
  uint64_t received = 0;      // bytes of the 2xx body so far
  bool too_large = false;     // the body went past `limit`
};

struct StoreRequest {
  CURL* handle = nullptr;  // reset before use
  std::string url;
  HeaderBuilder build_headers = nullptr;
  void* build_arg = nullptr;
  ResponseContext* response = nullptr;
};

// The one transfer routine: GET `request.url`. 0 for a 2xx answer whose body
// was taken whole; CS_ERR_TOO_LARGE for a body announced or sent beyond the
// response's limit; libcurl's code for a failed transfer (a body the file
// refused gives CURLE_WRITE_ERROR, 23); else the HTTP status.
int PerformRequest(StoreRequest& request);

// Downloads `url` into `local_path` through "local_path.tmp", creating the
// missing folders. `cs_type` 0 means unsigned and unclassified; otherwise a
// refusal with an error body is classified with ClassifyStoreError, and one
// it does not know keeps its HTTP status.
int DownloadCloudFile(int cs_type, CURL* handle, const std::string& url,
                      const std::string& local_path, HeaderBuilder build_headers, void* arg);

// Unsigned download with a fresh handle (thumbnails).
int DownloadUrl(const std::string& url, const std::string& local_path);

// A store's refusal (storage type, HTTP status, XML error body) as a code:
// 4000001-4000003, or -1 when the body's <Code> is not one of those known.
int ClassifyStoreError(int cs_type, int status, const std::string& body);
