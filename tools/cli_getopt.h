// getopt_long over a list of words: the cli's global options and each
// command's own options go through it, so every command accepts the same
// spellings (--name VALUE, --name=VALUE, "--" ending the options).
#pragma once

#include <getopt.h>

#include <functional>
#include <string>
#include <vector>

// Called for each option found: `id` is the option's `val`, `value` its
// argument (null for an option without one). False stops the parse; the
// handler then sets `error`.
using CliOptionHandler = std::function<bool(int id, const char* value, std::string* error)>;

enum class CliWords {
  kAnywhere,     // options and other words mixed (a command's arguments)
  kStopAtFirst,  // options end at the first other word (the global options)
};

// Parses `args` (the words after the program or command name) with
// getopt_long. `short_options` lists short letters as getopt does (without
// the leading '+', '-' or ':'); `long_options` ends with a zero entry. The
// words that are not options go to `words` in order; with kStopAtFirst that
// is the first such word and everything after it. False with `error` set
// ("unknown option --x", "--x wants a value", or the handler's message).
bool CliGetopt(const std::vector<std::string>& args, const char* short_options,
               const option* long_options, CliWords mode, const CliOptionHandler& on_option,
               std::vector<std::string>* words, std::string* error);
