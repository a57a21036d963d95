// Temporary storage credentials as the simulated account service hands them
// out: the scenario's "storage" entry with a security token that carries its
// issue time in milliseconds ("TOKEN/ISSUED_MS+sim="), so the simulated stores can let it expire
// and a fresh request gets a fresh token. The "+", "/" and "=" are there on
// purpose: real tokens have them, and the COS signature percent-encodes them.
#pragma once

#include <cjson/cJSON.h>

#include <cstdint>
#include <string>

// A copy of `storage` (caller owns it) whose "SecurityToken" is issued now.
cJSON* IssueStorageCredentials(const cJSON* storage);

// Milliseconds since 1970 of the wall clock.
int64_t WallClockMs();

// The issued token for a base token at `issued_ms`.
std::string IssuedToken(const std::string& base, int64_t issued_ms);

// Reads a token sent by a client against the base token of its key: true
// when it is the base itself (`issued_ms` = -1, never expires) or an issued one.
bool ParseIssuedToken(const std::string& token, const std::string& base, int64_t* issued_ms);
