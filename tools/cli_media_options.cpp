/*
 * Turns a command's accepted MediaOption bits into a getopt_long table and checks each value. Each
 * table entry's id is 256 plus its index in the full option list, so the handler maps the id
 * straight back to that entry's bit. Parsing goes through CliGetopt with options allowed anywhere,
 * and the words left over land in MediaOptions::words. The --seconds default is stored before
 * parsing, so a given --seconds replaces it.
 */
#include "tools/cli_media_options.h"

#include <cstdlib>

#include "tools/cli_getopt.h"

namespace {

// Every media option; a command's parse takes the ones it accepts. getopt
// gets ids above the character range (1, ':' and '?' mean something to it).
constexpr int kIdBase = 256;
struct MediaOptionName {
  const char* name;
  int has_arg;
  MediaOption bit;
};
constexpr MediaOptionName kAllMediaOptions[] = {
    {"seconds", required_argument, kMediaSeconds},
    {"dump", required_argument, kMediaDump},
    {"record", required_argument, kMediaRecord},
    {"snapshot", required_argument, kMediaSnapshot},
    {"window", no_argument, kMediaWindow},
    {"sound", no_argument, kMediaSound},
    {"pip", no_argument, kMediaPip},
    {"rate", required_argument, kMediaRate},
    {"speed", required_argument, kMediaSpeed},
};

// --rate takes exactly one digit; --speed, like --seconds, reads the number
// at the start of its value.
bool TakeValue(MediaOption id, const char* value, const MediaOptionSet& set, MediaOptions* out,
               std::string* error) {
  switch (id) {
    case kMediaSeconds:
      // atoi reads the leading number, so "10s" gives 10 and "abc" gives 0, which the range check
      // refuses.
      out->seconds = atoi(value);
      if (out->seconds >= 1 && out->seconds <= set.max_seconds) return true;
      *error = "--seconds wants 1 to " + std::to_string(set.max_seconds);
      return false;
    case kMediaRate: {
      const std::string r = value;
      // An exact string match, so "01" or "1x" is refused here, while --speed takes "2x" as 2.
      if (r == "0" || r == "1" || r == "2") {
        out->rate = r[0] - '0';
        return true;
      }
      *error = "--rate wants 0, 1 or 2";
      return false;
    }
    case kMediaSpeed:
      out->speed = atoi(value);
      if (out->speed >= 0 && out->speed <= 2) return true;
      *error = "--speed wants 0 (1x), 1 (2x) or 2 (4x)";
      return false;
    case kMediaDump:
      out->dump = value;
      return true;
    case kMediaRecord:
      out->record = value;
      return true;
    case kMediaSnapshot:
      out->snapshot = value;
      return true;
    case kMediaWindow:
      out->window = true;
      return true;
    case kMediaSound:
      out->sound = true;
      return true;
    case kMediaPip:
      out->pip = true;
      return true;
    default:
      return false;
  }
}

}  // namespace

bool ParseMediaOptions(const std::vector<std::string>& args, const MediaOptionSet& set,
                       MediaOptions* out, std::string* error) {
  std::vector<option> accepted;
  for (const MediaOptionName& o : kAllMediaOptions) {
    if (set.accepted & o.bit) {
      // The id records the entry's index, e.g. "rate" at index 7 becomes 263.
      accepted.push_back(
          {o.name, o.has_arg, nullptr, kIdBase + static_cast<int>(&o - kAllMediaOptions)});
    }
  }
  // Zero terminator CliGetopt requires; with no accepted bits, every option is unknown.
  accepted.push_back({nullptr, 0, nullptr, 0});
  out->seconds = set.default_seconds;
  // No short letters, and kAnywhere lets options follow or sit among the command's words.
  return CliGetopt(
      args, "", accepted.data(), CliWords::kAnywhere,
      [&](int id, const char* value, std::string* e) {
        // Reverses the id, e.g. 263 - 256 = 7, which is the kMediaRate entry.
        return TakeValue(kAllMediaOptions[id - kIdBase].bit, value, set, out, e);
      },
      &out->words, error);
}
