/*
 * Builds and reads the time-stamped security tokens of the simulated storage credentials.
 * IssueStorageCredentials deep-copies a storage entry and, when its SecurityToken is a string,
 * replaces it with the base token, "/", the wall-clock issue time in milliseconds and a fixed
 * tail. ParseIssuedToken takes such a token apart against the base token a store knows, so the
 * store can judge expiry from the issue time.
 */
#include "sim/store/store_credentials.h"

#include <chrono>
#include <cstdlib>

namespace {
constexpr const char* kTokenTail = "+sim=";
}

std::string IssuedToken(const std::string& base, int64_t issued) {
  return base + "/" + std::to_string(issued) + kTokenTail;
}

int64_t WallClockMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

cJSON* IssueStorageCredentials(const cJSON* storage) {
  cJSON* copy = cJSON_Duplicate(storage, true);
  const cJSON* token = cJSON_GetObjectItemCaseSensitive(copy, "SecurityToken");
  // An absent or non-string token leaves the copy as it was.
  if (cJSON_IsString(token)) {
    std::string issued = IssuedToken(token->valuestring, WallClockMs());
    cJSON_ReplaceItemInObjectCaseSensitive(copy, "SecurityToken",
                                           cJSON_CreateString(issued.c_str()));
  }
  return copy;
}

bool ParseIssuedToken(const std::string& token, const std::string& base, int64_t* issued) {
  if (token == base) {
    *issued = -1;
    return true;
  }
  const std::string tail = kTokenTail;
  // The shortest issued form is base, "/", one digit and the tail, so base "ST" needs at least 2 +
  // 2 + 5 = 9 characters, as in "ST/7+sim=".
  if (token.size() < base.size() + 2 + tail.size() || token.compare(0, base.size(), base) != 0 ||
      token[base.size()] != '/' ||
      token.compare(token.size() - tail.size(), tail.size(), tail) != 0) {
    return false;
  }
  std::string digits = token.substr(base.size() + 1, token.size() - base.size() - 1 - tail.size());
  // At most 18 digits keeps strtoll inside int64_t, whose largest value has 19 digits.
  if (digits.empty() || digits.size() > 18 ||
      digits.find_first_not_of("0123456789") != std::string::npos) {
    return false;
  }
  *issued = strtoll(digits.c_str(), nullptr, 10);
  return true;
}
