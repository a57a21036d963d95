/*
 * Builds object-store request signatures from OpenSSL's SHA-1 and HMAC-SHA1. OSS and S3 sign one
 * string with the secret and Base64 the result; COS hashes a canonical HTTP string, signs it with
 * a key derived from the secret and the key time, and names the signed headers in the
 * Authorization value, so CosHttpString and CosSign must list the same headers in the same order.
 */
#include "cloud/store_signing.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/sha.h>
#include <time.h>

#include <cstdio>
#include <cstring>

#include "base/log.h"

namespace {

// Fixed English names keep the date independent of the process locale.
constexpr const char* kDayNames[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* kMonthNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Limits of the values percent-encoded into the COS HTTP string (bytes with the NUL).
constexpr size_t kCosMd5Limit = 1024;
constexpr size_t kCosContentTypeLimit = 512;
constexpr size_t kCosDateLimit = 512;
constexpr size_t kCosHostLimit = 512;
constexpr size_t kCosTokenLimit = 1024;

bool IsUnreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~';
}

const char* CosMethodLine(CosMethod m) {
  switch (m) {
    case CosMethod::kPut:
      return "put\n";
    case CosMethod::kPost:
      return "post\n";
    case CosMethod::kGet:
      break;
  }
  return "get\n";
}

}  // namespace

std::string HttpDate(int64_t seconds_since_1970) {
  time_t t = static_cast<time_t>(seconds_since_1970);
  struct tm tm {};
  gmtime_r(&t, &tm);
  char text[64];
  // The modulo keeps each table index in range whatever tm holds.
  snprintf(text, sizeof text, "%s, %02d %s %d %02d:%02d:%02d GMT", kDayNames[tm.tm_wday % 7],
           tm.tm_mday, kMonthNames[tm.tm_mon % 12], tm.tm_year + 1900, tm.tm_hour, tm.tm_min,
           tm.tm_sec);
  return text;
}

std::string PercentEncode(std::string_view text, size_t limit) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if (IsUnreserved(c)) {
      // With limit 4, "a b" gives "a": the escape of the space would reach size 4, and the loop
      // stops there rather than skipping it.
      if (out.size() + 1 >= limit) break;
      out += static_cast<char>(c);
    } else {
      if (out.size() + 3 >= limit) break;
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

std::string UrlPath(const std::string& url, bool* valid) {
  size_t start = std::string::npos;
  for (const char* scheme : {"https://", "wss://", "http://", "ws://"}) {
    if (url.compare(0, strlen(scheme), scheme) == 0) {
      start = strlen(scheme);
      break;
    }
  }
  if (valid) *valid = start != std::string::npos;
  if (start == std::string::npos) {
    LogPrint(LOG_DETAIL, stdout, "parse_url", "invalid url: %s\n", url.c_str());
    return url;
  }
  size_t slash = url.find('/', start);
  size_t at = url.find('@', start);
  if (at != std::string::npos && (slash == std::string::npos || at < slash)) start = at + 1;
  slash = url.find('/', start);
  if (slash == std::string::npos) return {};
  size_t query = url.find('?', slash);
  return url.substr(slash, query == std::string::npos ? std::string::npos : query - slash);
}

std::string HmacSha1(std::string_view key, std::string_view data) {
  unsigned char mac[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  HMAC(EVP_sha1(), key.data(), static_cast<int>(key.size()),
       reinterpret_cast<const unsigned char*>(data.data()), data.size(), mac, &len);
  return std::string(reinterpret_cast<char*>(mac), len);
}

std::string Base64(std::string_view bytes) {
  // Four characters per started group of three bytes plus the NUL EVP_EncodeBlock writes: 5 bytes
  // reserve 9 and keep the 8 it reports.
  std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                reinterpret_cast<const unsigned char*>(bytes.data()),
                                static_cast<int>(bytes.size()));
  out.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return out;
}

std::string LowerHex(std::string_view bytes) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (unsigned char c : bytes) {
    out += kHex[c >> 4];
    out += kHex[c & 15];
  }
  return out;
}

std::string Sha1Hex(std::string_view data) {
  unsigned char digest[SHA_DIGEST_LENGTH];
  SHA1(reinterpret_cast<const unsigned char*>(data.data()), data.size(), digest);
  return LowerHex(std::string_view(reinterpret_cast<char*>(digest), sizeof digest));
}

std::string OssStringToSign(int cs_type, const std::string& date, const std::string& token,
                            const std::string& bucket, const std::string& path) {
  const char* token_header =
      cs_type == CS_TYPE_S3 ? "x-amz-security-token" : "x-oss-security-token";
  // The two empty lines stand for Content-MD5 and Content-Type; the token header is the only
  // canonical header, and the resource is "/" bucket followed by the path.
  return "GET\n\n\n" + date + "\n" + token_header + ":" + token + "\n/" + bucket + path;
}

std::string OssSignature(const std::string& secret, const std::string& string_to_sign) {
  return Base64(HmacSha1(secret, string_to_sign));
}

std::string CosKeyTime(int64_t now) {
  // now 1000 gives "1000;11800"; CosSign uses this string as both sign time and key time.
  return std::to_string(now) + ";" + std::to_string(now + kCosSignWindowSec);
}

std::string CosHttpString(const CosSignInput& in) {
  std::string s = CosMethodLine(in.method);
  s += in.path + "\n\n";
  s += "content-length=";
  // content-length is always signed, with an empty value when the length is 0.
  if (in.content_length != 0) s += std::to_string(in.content_length);
  // Header names stay in alphabetical order, the order CosSign's header list repeats.
  if (!in.md5.empty()) s += "&content-md5=" + PercentEncode(in.md5, kCosMd5Limit);
  if (!in.content_type.empty()) {
    s += "&content-type=" + PercentEncode(in.content_type, kCosContentTypeLimit);
  }
  if (!in.date.empty()) s += "&date=" + PercentEncode(in.date, kCosDateLimit);
  s += "&host=" + PercentEncode(in.host, kCosHostLimit);
  s += "&x-cos-security-token=" + PercentEncode(in.token, kCosTokenLimit);
  s += "\n";
  return s;
}

std::string CosSign(const CosSignInput& in) {
  const std::string key_time = CosKeyTime(in.now);
  // The sign key is the hex text of the first HMAC, not its raw bytes, and it keys the second HMAC
  // over the string to sign.
  const std::string sign_key = LowerHex(HmacSha1(in.secret, key_time));
  const std::string string_to_sign = "sha1\n" + key_time + "\n" + Sha1Hex(CosHttpString(in)) + "\n";
  const std::string signature = LowerHex(HmacSha1(sign_key, string_to_sign));

  std::string auth = "q-sign-algorithm=sha1&q-ak=" + in.key_id;
  auth += "&q-sign-time=" + key_time + "&q-key-time=" + key_time;
  // Each optional header is named only when CosHttpString included it, so the store rebuilds the
  // same string; q-url-param-list stays empty because no query parameter is signed.
  auth += "&q-header-list=content-length;";
  if (!in.md5.empty()) auth += "content-md5;";
  if (!in.content_type.empty()) auth += "content-type;";
  if (!in.date.empty()) auth += "date;";
  auth += "host;x-cos-security-token&q-url-param-list=&q-signature=" + signature;
  return auth;
}
