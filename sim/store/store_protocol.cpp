/*
 * Implements the checks a simulated store makes on a request: mapping a scenario's "from" to a
 * store kind, computing the Authorization value an OSS or S3 GET must carry, parsing and
 * re-deriving the COS q-signature, reading RFC 1123 dates and building XML error bodies. Both
 * signatures rest on OpenSSL's HMAC-SHA1. The OSS/S3 value is base64. The COS value and its
 * intermediate key and digest are lower-case hex.
 */
#include "sim/store/store_protocol.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/sha.h>
#include <time.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace simstore {

StoreKind KindFromName(const std::string& from) {
  if (from == "ctyun") return StoreKind::kS3;
  if (from == "txyun") return StoreKind::kCos;
  return StoreKind::kOss;
}

// kOss breaks out to the shared return, so any value not matched above also names "oss".
const char* KindName(StoreKind kind) {
  switch (kind) {
    case StoreKind::kS3:
      return "s3";
    case StoreKind::kCos:
      return "cos";
    case StoreKind::kOss:
      break;
  }
  return "oss";
}

std::string HmacSha1(const std::string& key, const std::string& data) {
  unsigned char mac[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  HMAC(EVP_sha1(), key.data(), static_cast<int>(key.size()),
       reinterpret_cast<const unsigned char*>(data.data()), data.size(), mac, &len);
  return std::string(reinterpret_cast<char*>(mac), len);
}

std::string ToBase64(const std::string& bytes) {
  // Base64 turns every 3 input bytes, rounded up, into 4 characters, and the extra byte holds the
  // NUL that EVP_EncodeBlock writes; a 20-byte SHA-1 MAC needs 4 * 7 + 1 = 29.
  std::vector<unsigned char> out(4 * ((bytes.size() + 2) / 3) + 1);
  int n = EVP_EncodeBlock(out.data(), reinterpret_cast<const unsigned char*>(bytes.data()),
                          static_cast<int>(bytes.size()));
  return std::string(reinterpret_cast<char*>(out.data()), n);
}

std::string ToHex(const std::string& bytes) {
  std::string out;
  char two[3];
  for (unsigned char c : bytes) {
    snprintf(two, sizeof two, "%02x", c);
    out += two;
  }
  return out;
}

std::string Sha1OfText(const std::string& data) {
  unsigned char d[SHA_DIGEST_LENGTH];
  SHA1(reinterpret_cast<const unsigned char*>(data.data()), data.size(), d);
  return ToHex(std::string(reinterpret_cast<char*>(d), sizeof d));
}

std::string UriEncode(const std::string& text) {
  std::string out;
  char esc[4];
  for (unsigned char c : text) {
    if (isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else {
      // Escapes are upper-case hex: "/" becomes %2F, "+" %2B and "=" %3D, the characters the
      // issued tokens carry.
      snprintf(esc, sizeof esc, "%%%02X", c);
      out += esc;
    }
  }
  return out;
}

bool ParseHttpDate(const std::string& text, int64_t* out) {
  static const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                  "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  char day[4] = {0}, month[4] = {0}, zone[4] = {0};
  int mday = 0, year = 0, h = 0, m = 0, s = 0;
  if (sscanf(text.c_str(), "%3s, %d %3s %d %d:%d:%d %3s", day, &mday, month, &year, &h, &m, &s,
             zone) != 8 ||
      strcmp(zone, "GMT") != 0) {
    return false;
  }
  struct tm tm {};
  // -1 marks a month name not found in the table.
  tm.tm_mon = -1;
  for (int i = 0; i < 12; ++i) {
    if (strcmp(month, kMonths[i]) == 0) tm.tm_mon = i;
  }
  if (tm.tm_mon < 0) return false;
  tm.tm_mday = mday;
  tm.tm_year = year - 1900;
  tm.tm_hour = h;
  tm.tm_min = m;
  tm.tm_sec = s;
  *out = static_cast<int64_t>(timegm(&tm));
  return true;
}

std::string ExpectedOssAuthorization(StoreKind kind, const std::string& key_id,
                                     const std::string& secret, const std::string& date,
                                     const std::string& token, const std::string& bucket,
                                     const std::string& path) {
  const bool s3 = kind == StoreKind::kS3;
  std::string canonical_headers =
      std::string(s3 ? "x-amz-security-token:" : "x-oss-security-token:") + token + "\n";
  // The text to sign is the verb, empty Content-MD5 and Content-Type lines, the date, the single
  // security-token header and the resource "/bucket" + path; bucket "b" with path "/U1/x.data"
  // signs "/b/U1/x.data".
  std::string to_sign =
      "GET\n" + std::string("\n") + "\n" + date + "\n" + canonical_headers + "/" + bucket + path;
  // S3 uses the same HMAC-SHA1 header form, differing only in the "AWS" prefix and the x-amz token
  // header.
  return std::string(s3 ? "AWS " : "OSS ") + key_id + ":" + ToBase64(HmacSha1(secret, to_sign));
}

std::string CosAuthorization::Field(const char* name) const {
  auto it = fields.find(name);
  return it == fields.end() ? std::string() : it->second;
}

bool ParseCosAuthorization(const std::string& value, CosAuthorization* out) {
  size_t from = 0;
  // Splits on "&" into name=value pairs; a pair without "=" fails the whole parse, including the
  // empty pair left by "a=1&&b=2", a trailing "&" or an empty value, and a repeated name keeps its
  // last value.
  while (from <= value.size()) {
    size_t amp = value.find('&', from);
    std::string pair =
        value.substr(from, amp == std::string::npos ? std::string::npos : amp - from);
    size_t eq = pair.find('=');
    if (eq == std::string::npos) return false;
    out->fields[pair.substr(0, eq)] = pair.substr(eq + 1);
    if (amp == std::string::npos) break;
    from = amp + 1;
  }
  // Only sha1 is accepted, and q-ak and q-signature must be non-empty.
  return out->Field("q-sign-algorithm") == "sha1" && !out->Field("q-ak").empty() &&
         !out->Field("q-signature").empty();
}

std::string ExpectedCosSignature(const CosAuthorization& auth, const std::string& secret,
                                 const std::string& path,
                                 const std::map<std::string, std::string>& headers) {
  // The signed headers as "name=value" pairs joined by "&", in list order.
  std::string header_text;
  std::string list = auth.Field("q-header-list");
  size_t from = 0;
  // An empty q-header-list signs no headers; a listed header missing from `headers` signs as
  // "name=" with an empty value.
  while (!list.empty() && from <= list.size()) {
    size_t semi = list.find(';', from);
    std::string name =
        list.substr(from, semi == std::string::npos ? std::string::npos : semi - from);
    auto it = headers.find(name);
    if (!header_text.empty()) header_text += "&";
    header_text += name + "=" + UriEncode(it == headers.end() ? std::string() : it->second);
    if (semi == std::string::npos) break;
    from = semi + 1;
  }
  // The format string: lower-case method, path, an empty parameter line and the header text.
  const std::string http = "get\n" + path + "\n\n" + header_text + "\n";
  // The sign key is the hex of HMAC(secret, q-key-time); it then keys an HMAC over "sha1",
  // q-sign-time and the hex SHA-1 of the format string, so both times in the header enter the
  // signature.
  const std::string sign_key = ToHex(HmacSha1(secret, auth.Field("q-key-time")));
  const std::string to_sign = "sha1\n" + auth.Field("q-sign-time") + "\n" + Sha1OfText(http) + "\n";
  return ToHex(HmacSha1(sign_key, to_sign));
}

std::string ErrorXml(const std::string& code, const std::string& message) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Error>\n  <Code>" + code +
         "</Code>\n  <Message>" + message +
         "</Message>\n  <RequestId>5F3A9C0E1B2D</RequestId>\n</Error>\n";
}

}  // namespace simstore
