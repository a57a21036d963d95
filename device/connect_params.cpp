/*
 * Derives connect parameters from a camera's device type and connect way: a flag byte, and either
 * the stored password or a time token. The token is the decimal seconds, a space, and the Base64
 * of an HMAC-MD5 over that decimal text keyed with the uuid. CheckTimeToken rebuilds the token
 * from its own seconds and compares the whole string.
 */
#include "device/connect_params.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

uint8_t ConnectFlagsFor(const std::string& type, const std::string& way) {
  // Exact type names are tested before the substring rule below. "lpsim" contains "sim", but it
  // returns here and never reaches that rule.
  if (type == "lpsim") return 0x7D;
  if (type == "lpwifi") return 0x7E;
  if (type == "drsim") return 0x1E;
  if (type.find("sim") != std::string::npos && way == "sim") return 0x1E;
  return 0x08;
}

bool UsesTimeToken(const std::string& type) { return type.find("lp") != std::string::npos; }

std::string MakeTimeToken(uint64_t now_sec, const std::string& uuid) {
  char text[80];  // the decimal seconds, a space and 24 Base64 characters fit easily
  int len = snprintf(text, sizeof text, "%llu", static_cast<unsigned long long>(now_sec));
  unsigned char mac[EVP_MAX_MD_SIZE];
  unsigned int mac_len = 0;
  HMAC(EVP_md5(), uuid.data(), static_cast<int>(uuid.size()),
       reinterpret_cast<const unsigned char*>(text), static_cast<size_t>(len), mac, &mac_len);
  unsigned char b64[32];
  int b64_len = EVP_EncodeBlock(b64, mac, static_cast<int>(mac_len));  // 16 bytes -> 24 chars
  snprintf(text + len, sizeof text - len, " %.*s", b64_len, reinterpret_cast<char*>(b64));
  return text;
}

bool CheckTimeToken(const std::string& token, const std::string& uuid, uint64_t now_sec,
                    uint64_t max_skew_sec) {
  size_t space = token.find(' ');
  // Up to 20 digits are allowed, since the largest 64-bit value has 20. A 20-digit value above
  // that maximum is caught by the ERANGE check below.
  if (space == 0 || space == std::string::npos || space > 20) return false;
  for (size_t i = 0; i < space; ++i) {
    if (token[i] < '0' || token[i] > '9') return false;
  }
  errno = 0;
  unsigned long long stamp = strtoull(token.c_str(), nullptr, 10);
  if (errno == ERANGE) return false;
  uint64_t skew = stamp > now_sec ? stamp - now_sec : now_sec - stamp;
  if (skew > max_skew_sec) return false;
  return MakeTimeToken(stamp, uuid) == token;
}

std::string AuthPasswordFor(const std::string& type, const std::string& uuid,
                            const std::string& password, uint64_t now_sec) {
  return UsesTimeToken(type) ? MakeTimeToken(now_sec, uuid) : password;
}
