// What a simulated object store checks and answers, written independently of
// the client's signing code: the OSS/S3 header signature, the COS q-sign, the
// RFC 1123 date, and the XML error bodies stores send.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace simstore {

enum class StoreKind { kOss, kS3, kCos };

// "ctyun" S3, "txyun" COS, anything else OSS.
StoreKind KindFromName(const std::string& from);
const char* KindName(StoreKind kind);

std::string HmacSha1(const std::string& key, const std::string& data);
std::string ToBase64(const std::string& bytes);
std::string ToHex(const std::string& bytes);
std::string Sha1OfText(const std::string& data);
// Percent-encoding of COS values (letters, digits, "-._~" kept).
std::string UriEncode(const std::string& text);

// Parses "Sun, 06 Nov 1994 08:49:37 GMT"; false when malformed.
bool ParseHttpDate(const std::string& text, int64_t* out);

// The expected "Authorization" value of an OSS or S3 GET.
std::string ExpectedOssAuthorization(StoreKind kind, const std::string& key_id,
                                     const std::string& secret, const std::string& date,
                                     const std::string& token, const std::string& bucket,
                                     const std::string& path);

// A parsed COS Authorization value.
struct CosAuthorization {
  std::map<std::string, std::string> fields;  // q-ak, q-sign-time, q-key-time, ...
  std::string Field(const char* name) const;
};
bool ParseCosAuthorization(const std::string& value, CosAuthorization* out);

// The q-signature expected for a GET of `path` whose signed headers (listed
// in q-header-list) have `headers` values (lower-case names; absent = "").
std::string ExpectedCosSignature(const CosAuthorization& auth, const std::string& secret,
                                 const std::string& path,
                                 const std::map<std::string, std::string>& headers);

// <?xml ...?><Error><Code>CODE</Code><Message>MESSAGE</Message>...</Error>
std::string ErrorXml(const std::string& code, const std::string& message);

}  // namespace simstore
