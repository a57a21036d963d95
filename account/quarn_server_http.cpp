// HttpPost and the token wrapper: the one road to the account service.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "account/cjson_ptr.h"
#include "account/curl_library.h"
#include "account/quarn_server.h"
#include "app/config.h"
#include "base/log.h"
#include "base/secret_mask.h"

namespace {

constexpr const char* kPostTag = "CQuarnServer::_init_mc_curl";
constexpr size_t kInitialResponseCapacity = 4096;
constexpr size_t kResponseGrowth = 4096;

// The response body, growing by at least 4096 bytes at a time and always
// keeping one byte free for the terminating NUL; refused beyond the cap.
struct ResponseBuffer {
  std::string bytes;

  ResponseBuffer() { bytes.reserve(kInitialResponseCapacity); }

  static size_t Append(char* data, size_t size, size_t count, void* user) {
    auto* self = static_cast<ResponseBuffer*>(user);
    size_t chunk = size * count;
    if (chunk > kMaxResponseBytes || self->bytes.size() + chunk > kMaxResponseBytes) return 0;
    if (self->bytes.size() + chunk >= self->bytes.capacity()) {
      self->bytes.reserve(self->bytes.capacity() + std::max(chunk, kResponseGrowth));
    }
    self->bytes.append(data, chunk);
    return chunk;
  }
};

// Seconds from the configuration, at least 1: a zero would mean "wait forever".
long TimeoutSeconds(const IntKey& key) {
  int v = ReadConfigInt(key);
  return v > 0 ? v : key.def;
}

// A cookie-list entry is a Netscape cookie line; the Cookie header wants name=value.
std::string CookiePair(const char* line) {
  std::string fields[7];
  int n = 0;
  for (const char* p = line; *p && n < 7; ++p) {
    if (*p == '\t')
      ++n;
    else if (n < 7)
      fields[n] += *p;
  }
  if (n < 6) return {};
  return fields[5] + "=" + fields[6];
}

// The cookies libcurl knows after a transfer, joined with "; ". libcurl's
// cookie engine is off, so this is normally empty.
bool ReadCookies(CURL* h, std::string* out) {
  curl_slist* list = nullptr;
  if (Curl().easy_getinfo(h, CURLINFO_COOKIELIST, &list) != CURLE_OK) return false;
  CurlList owned(list);
  out->clear();
  for (curl_slist* e = list; e; e = e->next) {
    std::string pair = CookiePair(e->data);
    if (pair.empty()) continue;
    if (!out->empty()) *out += "; ";
    *out += pair;
  }
  return true;
}

// The answer of a 2xx response: 0 with the detached data, or the failure code.
int ReadEnvelope(const std::string& url, const std::string& text, JsonRef* out_data) {
  JsonRef root = JsonRef::Parse(text);
  if (root.Kind() != JsonRef::kObject) {
    // Only the start of a long answer: it may be megabytes of anything.
    LogPrint(LOG_ERROR, stderr, kPostTag, "request to %s: %s", url.c_str(),
             MaskSecrets(text.substr(0, 1024)).c_str());
    return QS_BAD_RESPONSE;
  }
  // "ok" and "data" in exactly this case; "ok" must be the number 1.
  cJSON* ok = cJSON_GetObjectItemCaseSensitive(root.Item(), "ok");
  if (cJSON_IsNumber(ok) && JsonRef(ok).Integer() == 1) {
    cJSON* data = cJSON_DetachItemFromObjectCaseSensitive(root.Item(), "data");
    if (out_data)
      *out_data = JsonRef(data, true);
    else
      cJSON_Delete(data);
    return 0;
  }
  JsonRef code_ref = root["code"];
  int code = code_ref.Kind() == JsonRef::kNumber ? static_cast<int>(code_ref.Integer()) : 0;
  cJSON* msg = cJSON_GetObjectItemCaseSensitive(root.Item(), "msg");
  LogPrint(LOG_ERROR, stderr, kPostTag, "request to %s: %d(%s)\n", url.c_str(), code,
           cJSON_IsString(msg) ? msg->valuestring : "");
  return code != 0 ? code : QS_FAILED;
}

}  // namespace

int CQuarnServer::HttpPost(const std::string& url, const cJSON* body, JsonRef* out_data) {
  if (out_data) *out_data = JsonRef();
  const CurlFunctions& curl = Curl();
  CurlEasy h(curl.easy_init());
  if (!h) return QS_TRANSFER_ERROR;

  CJsonText text;
  CurlList headers;
  if (body) {
    text.reset(cJSON_Print(body));
    if (!text) {
      LogPrint(LOG_ERROR, stderr, kPostTag, "cJSON_Print: insufficient memory\n");
      return QS_FAILED;
    }
    headers.reset(curl.slist_append(nullptr, "Content-Type: application/json;charset=UTF-8"));
    curl.easy_setopt(h.get(), CURLOPT_HTTPHEADER, headers.get());
  }

  // Certificates and host names are verified unless the user opted out.
  if (ReadConfigInt(cfg::kInsecureTls) != 0) {
    curl.easy_setopt(h.get(), CURLOPT_SSL_VERIFYPEER, 0L);
    curl.easy_setopt(h.get(), CURLOPT_SSL_VERIFYHOST, 0L);
  }
  // The API base comes from the network: allow nothing but HTTP(S).
  curl.easy_setopt(h.get(), CURLOPT_PROTOCOLS_STR, "http,https");
  curl.easy_setopt(h.get(), CURLOPT_NOSIGNAL, 1L);  // time-outs without signals (threads)
  curl.easy_setopt(h.get(), CURLOPT_CONNECTTIMEOUT, TimeoutSeconds(cfg::kHttpConnectTimeout));
  curl.easy_setopt(h.get(), CURLOPT_TIMEOUT, TimeoutSeconds(cfg::kHttpTimeout));
  curl.easy_setopt(h.get(), CURLOPT_URL, url.c_str());
  curl.easy_setopt(h.get(), CURLOPT_POST, 1L);
  // Without a body an empty one is sent (libcurl would otherwise read standard input).
  curl.easy_setopt(h.get(), CURLOPT_POSTFIELDS, text ? text.get() : "");
  ResponseBuffer response;
  curl.easy_setopt(h.get(), CURLOPT_WRITEFUNCTION, &ResponseBuffer::Append);
  curl.easy_setopt(h.get(), CURLOPT_WRITEDATA, &response);
  std::string cookie = CookieString();
  if (!cookie.empty()) curl.easy_setopt(h.get(), CURLOPT_COOKIE, cookie.c_str());

  if (LogWanted(LOG_DETAIL))
    LogPrint(LOG_DETAIL, stdout, kPostTag, "post: %s, param:%s\n", url.c_str(),
             MaskSecrets(text ? text.get() : "").c_str());
  CURLcode rc = curl.easy_perform(h.get());
  headers.reset();
  text.reset();
  if (rc != CURLE_OK) {
    LogPrint(LOG_ERROR, stderr, kPostTag, "http_post: %d\n", static_cast<int>(rc));
    return QS_TRANSFER_ERROR;
  }
  if (LogWanted(LOG_DETAIL))
    LogPrint(LOG_DETAIL, stdout, kPostTag, "%s", MaskSecrets(response.bytes).c_str());

  std::string cookies;
  if (ReadCookies(h.get(), &cookies)) StoreCookies(cookies);

  long status = 0;
  curl.easy_getinfo(h.get(), CURLINFO_RESPONSE_CODE, &status);
  if (status < 200 || status > 299) {
    LogPrint(LOG_ERROR, stderr, kPostTag, "request to %s, status %d: %s\n", url.c_str(),
             static_cast<int>(status), MaskSecrets(response.bytes.substr(0, 1024)).c_str());
    return static_cast<int>(status);
  }
  return ReadEnvelope(url, response.bytes, out_data);
}

int CQuarnServer::PostWithToken(const std::string& url, cJSON* body, JsonRef* out_data) {
  std::string token = Token();
  if (body && !token.empty()) cJSON_AddStringToObject(body, "token", token.c_str());
  int rc = HttpPost(url, body, out_data);
  if (rc != QS_HTTP_UNAUTHORIZED && rc != QS_TOKEN_EXPIRED) return rc;

  std::string user, password;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    user = account_name_;
    password = account_password_;
  }
  int login = Login(user, password);
  if (login != 0) return login;
  if (body) {
    cJSON_DeleteItemFromObjectCaseSensitive(body, "token");
    cJSON_AddStringToObject(body, "token", Token().c_str());
  }
  return HttpPost(url, body, out_data);
}

void CQuarnServer::StoreCookies(const std::string& cookie) {
  std::lock_guard<std::mutex> lock(mutex_);
  cookie_ = cookie;
}

std::string CQuarnServer::CookieString() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return cookie_;
}
