// Request signing for the three kinds of object store: the RFC 1123 date, the
// percent-encoding of COS signatures, the path of a request URL, the OSS/S3
// header signature (version 1 / Signature Version 2) and the COS q-sign.
//
// Pure functions over OpenSSL's HMAC-SHA1 and SHA-1; nothing here touches the
// network, the clock or the configuration (times are arguments), so each
// signature can be checked against independently computed vectors.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Storage types ("cs_type"), chosen by the credentials' "from".
enum : int {
  CS_TYPE_OSS = 1,  // OSS header signature, x-oss-security-token
  CS_TYPE_S3 = 2,   // S3 Signature Version 2, x-amz-security-token ("ctyun")
  CS_TYPE_COS = 3,  // COS q-sign with SHA-1, x-cos-security-token ("txyun")
};

// "Sun, 06 Nov 1994 08:49:37 GMT": UTC, English day and month names whatever
// the process locale.
std::string HttpDate(int64_t seconds_since_1970);

// Letters, digits and "-._~" are copied; every other byte becomes "%XX"
// (upper-case hex). `limit` counts the output bytes including a terminating
// NUL, as a C buffer of that size would: a character is copied only while
// fewer than limit - 1 bytes are used, an escape only while fewer than
// limit - 3 are used; the first character that does not fit ends the output.
std::string PercentEncode(std::string_view text, size_t limit);

// The path of a request URL: after "https://", "wss://", "http://" or
// "ws://", user information up to an "@" that comes before the first "/",
// the host and port are skipped; the rest up to the first "?" is the path.
// Any other URL is logged ("invalid url: %s\n", level 5, "parse_url") and
// returned whole; `valid` (when given) tells which case applied.
std::string UrlPath(const std::string& url, bool* valid = nullptr);

// The 20 bytes of HMAC-SHA1 of `data` under `key`.
std::string HmacSha1(std::string_view key, std::string_view data);
// Standard Base64 with "+", "/" and "=" padding.
std::string Base64(std::string_view bytes);
// Lower-case hex, two digits a byte.
std::string LowerHex(std::string_view bytes);
// Lower-case hex of SHA-1.
std::string Sha1Hex(std::string_view data);

// OSS (type 1) and S3 (type 2): the string to sign of a GET without MD5 and
// content type: "GET\n\n\n" date "\n" token-header ":" token "\n/" bucket path.
std::string OssStringToSign(int cs_type, const std::string& date, const std::string& token,
                            const std::string& bucket, const std::string& path);
// Base64 of HMAC-SHA1 of the string to sign under the secret key (28 characters).
std::string OssSignature(const std::string& secret, const std::string& string_to_sign);

// COS methods of CosSign.
enum class CosMethod { kGet, kPut, kPost };

// What a COS signature is made of. `md5`, `content_type` and `date` are left
// out of the signed headers when empty, as the program's GETs leave out MD5
// and content type.
struct CosSignInput {
  std::string secret;
  std::string key_id;
  std::string token;
  CosMethod method = CosMethod::kGet;
  std::string path;
  int content_length = 0;
  std::string md5;
  std::string content_type;
  std::string date;
  std::string host;  // bucket "." endpoint
  int64_t now = 0;   // seconds since 1970: the key time is now;now+10800
};

// The value of the COS Authorization header ("q-sign-algorithm=sha1&q-ak=...").
// The HTTP string grows as needed: a very long token cannot overflow it.
std::string CosSign(const CosSignInput& in);

// Pieces of CosSign, exposed for tests: the HTTP string and the string to sign.
std::string CosHttpString(const CosSignInput& in);
std::string CosKeyTime(int64_t now);

// The key time window of a COS signature, in seconds.
inline constexpr int64_t kCosSignWindowSec = 10800;
