// The media options shared by `live`, `sd` and `cloud`, one row per case.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/cli_media_options.h"

namespace {

constexpr unsigned kLive = kMediaSeconds | kMediaDump | kMediaRecord | kMediaSnapshot |
                           kMediaWindow | kMediaSound | kMediaPip;
constexpr unsigned kSd = kMediaSeconds | kMediaDump | kMediaRecord | kMediaSnapshot | kMediaWindow |
                         kMediaSound | kMediaRate;
constexpr unsigned kCloud = kMediaSeconds | kMediaSpeed | kMediaRecord | kMediaWindow;

struct Row {
  unsigned accepted;
  std::vector<std::string> args;
  bool ok;
  std::string expect;  // the options read back (see Describe), or the error
};

// The parse's result in one line, so a row states all of it.
std::string Describe(const MediaOptions& m) {
  std::string s = "words";
  for (const std::string& w : m.words) s += " [" + w + "]";
  s += " seconds " + std::to_string(m.seconds) + " rate " + std::to_string(m.rate) + " speed " +
       std::to_string(m.speed);
  if (m.pip) s += " pip";
  if (m.window) s += " window";
  if (m.sound) s += " sound";
  if (!m.dump.empty()) s += " dump " + m.dump;
  if (!m.record.empty()) s += " record " + m.record;
  if (!m.snapshot.empty()) s += " snapshot " + m.snapshot;
  return s;
}

const Row kRows[] = {
    // Words and options mixed, in any order; the words keep theirs.
    {kLive, {"Front Door"}, true, "words [Front Door] seconds 5 rate 0 speed 0"},
    {kLive,
     {"--seconds", "10", "Front Door", "--pip", "--window", "--sound"},
     true,
     "words [Front Door] seconds 10 rate 0 speed 0 pip window sound"},
    {kLive,
     {"Cam", "--record", "x.mp4", "--snapshot", "x.jpg", "--dump", "d"},
     true,
     "words [Cam] seconds 5 rate 0 speed 0 dump d record x.mp4 snapshot x.jpg"},
    {kSd,
     {"play", "Cam", "2024-05-01 01:00:00", "--rate", "2"},
     true,
     "words [play] [Cam] [2024-05-01 01:00:00] seconds 5 rate 2 speed 0"},
    {kCloud,
     {"play", "Cam", "2024-05-01 08:15:00", "--seconds", "4", "--speed", "2", "--record", "a.mp4"},
     true,
     "words [play] [Cam] [2024-05-01 08:15:00] seconds 4 rate 0 speed 2 record a.mp4"},
    // getopt's other spellings: "=value", and "--" ending the options.
    {kLive, {"--seconds=7", "Cam"}, true, "words [Cam] seconds 7 rate 0 speed 0"},
    {kLive, {"--", "--pip"}, true, "words [--pip] seconds 5 rate 0 speed 0"},
    // A value that starts with a dash is still the value.
    {kLive,
     {"Cam", "--record", "-x.mp4"},
     true,
     "words [Cam] seconds 5 rate 0 speed 0 record -x.mp4"},
    {kLive, {"-"}, true, "words [-] seconds 5 rate 0 speed 0"},
    // Values out of range, per command.
    {kLive, {"--seconds", "0"}, false, "--seconds wants 1 to 3600"},
    {kLive, {"--seconds", "x"}, false, "--seconds wants 1 to 3600"},
    {kSd, {"--rate", "3"}, false, "--rate wants 0, 1 or 2"},
    {kSd, {"--rate", "1x"}, false, "--rate wants 0, 1 or 2"},
    {kCloud, {"--speed", "3"}, false, "--speed wants 0 (1x), 1 (2x) or 2 (4x)"},
    // An option outside the command's set is unknown there.
    {kSd, {"Cam", "--pip"}, false, "unknown option --pip"},
    {kLive, {"--rate", "1"}, false, "unknown option --rate"},
    {kCloud, {"--snapshot", "x.jpg"}, false, "unknown option --snapshot"},
    {kLive, {"--nothing"}, false, "unknown option --nothing"},
    {kLive, {"--window=yes"}, false, "unknown option --window"},
    {kLive, {"-x"}, false, "unknown option -x"},
    {kLive, {"Cam", "--seconds"}, false, "--seconds wants a value"},
};

TEST(CliMediaOptions, Table) {
  for (const Row& row : kRows) {
    std::string joined;
    for (const std::string& a : row.args) joined += " " + a;
    SCOPED_TRACE(joined);
    MediaOptions m;
    std::string error;
    const bool ok = ParseMediaOptions(row.args, {row.accepted, 5, 3600}, &m, &error);
    EXPECT_EQ(ok, row.ok);
    EXPECT_EQ(ok ? Describe(m) : error, row.expect);
  }
}

TEST(CliMediaOptions, DefaultAndBoundOfSeconds) {
  MediaOptions m;
  std::string error;
  ASSERT_TRUE(ParseMediaOptions({"Cam"}, {kCloud, 10, 3600}, &m, &error));
  EXPECT_EQ(m.seconds, 10);
  EXPECT_TRUE(ParseMediaOptions({"--seconds", "86400"}, {kLive, 5, 86400}, &m, &error));
  EXPECT_FALSE(ParseMediaOptions({"--seconds", "3601"}, {kCloud, 10, 3600}, &m, &error));
  EXPECT_EQ(error, "--seconds wants 1 to 3600");
}

}  // namespace
