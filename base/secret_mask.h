// Texts bound for the log with their secrets masked: the values of JSON
// members whose names speak of a password, a token, a secret or a key
// ("password", "des_key", "SecurityToken", "AccessKeySecret" ...), and the
// same names in "name=value" query or form texts, become "***".
#pragma once

#include <string>

std::string MaskSecrets(const std::string& text);
