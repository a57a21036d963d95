/*
 * Downloads store objects over HTTP(S) with libcurl and turns failures into result codes.
 * PerformRequest sets up a handle whose write callback, RouteChunk, sends a 2xx body to the open
 * file within a byte limit and keeps any other body in memory. DownloadCloudFile writes into a
 * temporary file and renames it into place only on success; on failure it lets ClassifyStoreError
 * read the store's <Code> element to tell credential, clock-skew and access errors from the rest.
 */
#include "cloud/object_download.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <memory>

#include "account/curl_library.h"
#include "app/config.h"
#include "base/log.h"
#include "cloud/store_signing.h"
#include "platform/files.h"

namespace {

constexpr long kConnectTimeoutSec = 5;

bool IsSuccess(int status) { return status >= 200 && status <= 299; }

// Routes a chunk: a 2xx body into the file, anything else into memory.
size_t RouteChunk(char* data, size_t size, size_t count, void* user) {
  auto* ctx = static_cast<ResponseContext*>(user);
  // The status is read from the handle on the first chunk and kept, so every later chunk of the
  // same response is routed the same way.
  if (ctx->status <= 0) {
    long status = 0;
    Curl().easy_getinfo(ctx->handle, CURLINFO_RESPONSE_CODE, &status);
    ctx->status = static_cast<int>(status);
  }
  size_t chunk = size * count;
  if (chunk == 0) return 0;
  if (IsSuccess(ctx->status) && ctx->limit != 0 && ctx->received + chunk > ctx->limit) {
    ctx->too_large = true;
    return 0;  // ends the transfer: nothing past the limit reaches the disk
  }
  if (IsSuccess(ctx->status)) ctx->received += chunk;
  // A short write returns fewer bytes than were given, which libcurl treats as a failed transfer.
  if (IsSuccess(ctx->status) && ctx->file) {
    size_t written = fwrite(data, 1, chunk, ctx->file);
    if (written != chunk) ctx->write_failed = true;
    return written;
  }
  // A body that is not a 2xx body (or a 2xx body with no file) is kept in memory up to
  // kMaxErrorBodyBytes, for ClassifyStoreError.
  if (ctx->body.size() < kMaxErrorBodyBytes) {
    ctx->body.append(data, std::min(chunk, kMaxErrorBodyBytes - ctx->body.size()));
  }
  return chunk;
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return s;
}

bool EqualsNoCase(const std::string& a, const char* b) { return Lower(a) == Lower(b); }

// Opens `path` for writing, creating its missing folders first.
FILE* OpenCreatingFolders(const std::string& path) {
  // The folder part is everything before the last slash: "a/b/c.tmp" creates "a/b"; a bare name or
  // a path directly under the root creates nothing.
  size_t slash = path.rfind('/');
  if (slash != std::string::npos && slash > 0 && !files::MakeDirs(path.substr(0, slash))) {
    return nullptr;
  }
  return fopen(path.c_str(), "wb");
}

}  // namespace

int PerformRequest(StoreRequest& request) {
  const CurlFunctions& curl = Curl();
  CURL* h = request.handle;
  // The handle may be reused across requests, so options left by an earlier request are cleared
  // first.
  curl.easy_reset(h);
  // Certificates and host names are verified unless the user opted out.
  if (ReadConfigInt(cfg::kInsecureTls) != 0) {
    curl.easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 0L);
    curl.easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 0L);
  }
  // Endpoints and buckets come from the network: nothing but HTTP(S).
  curl.easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl.easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl.easy_setopt(h, CURLOPT_URL, request.url.c_str());
  curl.easy_setopt(h, CURLOPT_HTTPGET, 1L);
  ResponseContext* ctx = request.response;
  ctx->handle = h;
  curl.easy_setopt(h, CURLOPT_WRITEFUNCTION, &RouteChunk);
  curl.easy_setopt(h, CURLOPT_WRITEDATA, ctx);
  curl.easy_setopt(h, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSec);
  curl.easy_setopt(h, CURLOPT_TIMEOUT, kStoreTransferTimeoutSec);
  if (ctx->limit != 0)
    curl.easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(ctx->limit));
  CurlList headers;
  if (request.build_headers) {
    headers.reset(request.build_headers(request.url.c_str(), request.build_arg));
    if (headers) curl.easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
  }

  CURLcode rc = curl.easy_perform(h);
  // The callback's own count and libcurl's size check both give the same code.
  if (ctx->too_large || rc == CURLE_FILESIZE_EXCEEDED) return CS_ERR_TOO_LARGE;
  // A body the file refused (a full disk) fails the download: a partial file
  // must never pass for a complete one.
  if (rc != CURLE_OK) return static_cast<int>(rc);
  long status = 0;
  curl.easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  if (status == 0 || IsSuccess(static_cast<int>(status))) return 0;
  return static_cast<int>(status);
}

int DownloadCloudFile(int cs_type, CURL* handle, const std::string& url,
                      const std::string& local_path, HeaderBuilder build_headers, void* arg) {
  // The body goes to local_path plus ".tmp" and is renamed into place only after a complete,
  // flushed download, so local_path never holds a partial file.
  const std::string temp_path = local_path + ".tmp";
  FILE* file = OpenCreatingFolders(temp_path);
  if (!file) {
    LogPrint(LOG_ERROR, stderr, "DownloadCloudFile", "Can not create file: %s\n",
             local_path.c_str());
    return CS_ERR_TEMP_FILE;
  }
  ResponseContext ctx;
  ctx.file = file;
  ctx.limit = kMaxStoreObjectBytes;
  StoreRequest request;
  request.handle = handle;
  request.url = url;
  request.build_headers = build_headers;
  request.build_arg = arg;
  request.response = &ctx;
  int rc = PerformRequest(request);
  // Buffered bytes that cannot reach the disk fail the download too.
  bool flushed = fflush(file) == 0 && !ferror(file);
  if (fclose(file) != 0) flushed = false;
  if (rc == 0 && (!flushed || ctx.write_failed)) rc = CURLE_WRITE_ERROR;

  if (rc != 0) {
    unlink(temp_path.c_str());
    // A refusal whose code is not one of the known ones keeps its HTTP
    // status: a missing object (404) must read as missing, a failing store
    // (5xx) as failing.
    if (!ctx.body.empty() && cs_type != 0) {
      const int code = ClassifyStoreError(cs_type, ctx.status, ctx.body);
      // Example: a 403 whose body has <Code>SignatureDoesNotMatch</Code> becomes
      // CS_ERR_CREDENTIALS; a 404 whose code matches nothing stays 404; with status 0 the
      // unclassified code replaces the transfer error.
      if (code != CS_ERR_UNCLASSIFIED || ctx.status == 0) rc = code;
    }
    return rc;
  }
  // Any earlier copy at local_path is removed first so the rename can take its place; a failed
  // rename leaves neither file.
  unlink(local_path.c_str());
  if (rename(temp_path.c_str(), local_path.c_str()) != 0) {
    unlink(temp_path.c_str());
    return CS_ERR_TEMP_FILE;
  }
  return 0;
}

int DownloadUrl(const std::string& url, const std::string& local_path) {
  CurlEasy handle(Curl().easy_init());
  if (!handle) return CURLE_FAILED_INIT;
  return DownloadCloudFile(0, handle.get(), url, local_path, nullptr, nullptr);
}

int ClassifyStoreError(int cs_type, int status, const std::string& body) {
  // The code is the text after "<Code>" up to the next space or '<': "<Code>AccessDenied</Code>"
  // gives "AccessDenied", and `after` holds "</Code>" and the rest of the body.
  size_t at = body.find("<Code>");
  if (at == std::string::npos) return CS_ERR_UNCLASSIFIED;
  at += 6;
  size_t end = body.find_first_of(" <", at);
  const std::string code = body.substr(at, end == std::string::npos ? std::string::npos : end - at);
  const std::string after = end == std::string::npos ? std::string() : body.substr(end);

  // For COS, ExpiredToken counts only with 400 and the three key errors only with 403, while clock
  // skew counts at any status.
  if (cs_type == CS_TYPE_COS) {
    if (status == 400 && EqualsNoCase(code, "ExpiredToken")) return CS_ERR_CREDENTIALS;
    if (status == 403 &&
        (EqualsNoCase(code, "AccessDenied") || EqualsNoCase(code, "InvalidAccessKeyId") ||
         EqualsNoCase(code, "SignatureDoesNotMatch"))) {
      return CS_ERR_CREDENTIALS;
    }
    if (EqualsNoCase(code, "RequestTimeTooSkewed")) return CS_ERR_TIME_SKEWED;
    return CS_ERR_UNCLASSIFIED;
  }
  if (status != 403) return CS_ERR_UNCLASSIFIED;
  if (EqualsNoCase(code, "RequestTimeTooSkewed")) return CS_ERR_TIME_SKEWED;
  if (EqualsNoCase(code, "InvalidAccessKeyId") || EqualsNoCase(code, "SignatureDoesNotMatch") ||
      EqualsNoCase(code, "SecurityTokenExpired")) {
    return CS_ERR_CREDENTIALS;
  }
  if (EqualsNoCase(code, "AccessDenied")) {
    if (cs_type == CS_TYPE_OSS) return CS_ERR_ACCESS_DENIED;
    // An S3 AccessDenied is a credential error only when its message says the secret token is
    // expired; otherwise, as for any type but OSS, it stays unclassified.
    if (cs_type == CS_TYPE_S3 &&
        Lower(after).find("<message>the secret token is expired") != std::string::npos) {
      return CS_ERR_CREDENTIALS;
    }
  }
  return CS_ERR_UNCLASSIFIED;
}
