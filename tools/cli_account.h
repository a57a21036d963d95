// What several zorvix-cli commands share: signing in to the account service
// and finding a camera of the account, with clear messages on failure.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "account/device_record.h"
#include "account/quarn_server.h"
#include "tools/cli.h"

// A short explanation of an account-service result code for the user.
std::string CliExplain(int rc);

// Discovery (--server, else the configured URL) and sign-in (--user and
// --password, else the saved [login] entries). 0, or the exit status after a
// message. `user` (when not null) gets the account used; `from_command_line`
// tells whether it came from the options.
int CliSignIn(const CliOptions& o, CQuarnServer* qs, std::string* user = nullptr,
              bool* from_command_line = nullptr);

// A camera by id, uuid or p2p id, else by name; null when none matches.
const DeviceRecord* CliFindDevice(const std::vector<DeviceRecord>& devices, const std::string& key);

// Signs in, lists the cameras and finds `key`. 0, or the exit status after a message.
int CliResolveDevice(const CliOptions& o, CQuarnServer* qs, const std::string& key,
                     DeviceRecord* out);

// Local midnight of "YYYY-MM-DD"; false when it is not a real date.
bool CliParseDay(const std::string& text, int64_t* out);

// Local time "YYYY-MM-DD HH:MM:SS" to seconds since 1970; false when malformed.
bool CliParseLocalTime(const std::string& text, int64_t* out);
