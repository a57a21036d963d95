// What a connect to a camera is made with, chosen from its device record:
// the connect flags and the password (a time token for low-power cameras).
#pragma once

#include <cstdint>
#include <string>

// The connect flags for a device type and connect way: 0x7D "lpsim", 0x7E
// "lpwifi", 0x1E "drsim" and other "sim" types connected the "sim" way, else 0x08.
uint8_t ConnectFlagsFor(const std::string& device_type, const std::string& connect_way);

// True for device types that authenticate with a time token ("lp" cameras).
bool UsesTimeToken(const std::string& device_type);

// "<seconds> <Base64 of HMAC-MD5(seconds text, key uuid)>".
std::string MakeTimeToken(uint64_t now_sec, const std::string& uuid);

// Checks a time token against the uuid and the current time, accepting a
// clock difference of up to `max_skew_sec` either way.
bool CheckTimeToken(const std::string& token, const std::string& uuid, uint64_t now_sec,
                    uint64_t max_skew_sec);

// The password to authenticate with: a time token for "lp" device types, else
// the device password.
std::string AuthPasswordFor(const std::string& device_type, const std::string& uuid,
                            const std::string& device_password, uint64_t now_sec);
