#include "tools/cli_getopt.h"

#include <cstring>

namespace {

bool IsLongOptionId(const option* long_options, int id) {
  for (const option* o = long_options; o && o->name; ++o) {
    if (o->val == id) return true;
  }
  return false;
}

// The option getopt_long stopped at, as the user wrote it. getopt reports
// an unknown long option as id 0 and a long option's error by its id, with
// the word just behind optind; a short letter's error only by the letter
// (inside "-xy" optind has not moved on).
std::string OffendingOption(char* const* argv, const option* long_options) {
  const char* word = optind > 0 ? argv[optind - 1] : "";
  const bool long_word = strncmp(word, "--", 2) == 0;
  if (long_word && (optopt == 0 || IsLongOptionId(long_options, optopt))) {
    return std::string(word, strcspn(word, "="));  // without its "=value"
  }
  return std::string("-") + static_cast<char>(optopt);
}

}  // namespace

bool CliGetopt(const std::vector<std::string>& args, const char* short_options,
               const option* long_options, CliWords mode, const CliOptionHandler& on_option,
               std::vector<std::string>* words, std::string* error) {
  // getopt_long reorders and keeps pointers into argv: it gets its own copy.
  std::vector<std::string> copy;
  copy.reserve(args.size() + 1);
  copy.push_back("zorvix-cli");
  copy.insert(copy.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& word : copy) argv.push_back(word.data());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(copy.size());

  // '-' returns the other words in place (as option 1), '+' stops at the
  // first; ':' tells a missing value apart from an unknown option.
  const std::string optstring =
      std::string(mode == CliWords::kAnywhere ? "-:" : "+:") + short_options;
  optind = 0;  // a fresh scan, also after an earlier parse in this process
  opterr = 0;  // the messages are ours
  for (;;) {
    const int c = getopt_long(argc, argv.data(), optstring.c_str(), long_options, nullptr);
    if (c == -1) break;
    if (c == 1) {
      words->push_back(optarg);
    } else if (c == '?') {
      *error = "unknown option " + OffendingOption(argv.data(), long_options);
      return false;
    } else if (c == ':') {
      *error = OffendingOption(argv.data(), long_options) + " wants a value";
      return false;
    } else if (!on_option(c, optarg, error)) {
      return false;
    }
  }
  // After "--", or from the first other word on with kStopAtFirst.
  for (int i = optind; i < argc; ++i) words->push_back(argv[i]);
  return true;
}
