// Names of snapshot and recording files in the data folder:
// DataDir + "/%s-%04d%02d%02d%02d%02d%02d%s" with the device's uuid, the
// local date and time, and ".jpg" or ".mp4".
#pragma once

#include <ctime>
#include <string>

constexpr const char* kSnapshotExtension = ".jpg";
constexpr const char* kRecordExtension = ".mp4";

// `when` is the current time for live view and the playback position for
// playback. The uuid comes from the account service: a character that could
// leave `data_dir` ("/", "\", control characters) becomes "_", and so does a
// leading ".", so the file always lies directly in `data_dir`.
std::string MediaFileName(const std::string& data_dir, const std::string& uuid, time_t when,
                          const char* extension);
