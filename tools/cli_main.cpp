// zorvix-cli: the program's core without windows, for demonstrations,
// scripting and checks.
#include <cstdarg>
#include <cstdio>
#include <string>

#include "app/config.h"
#include "base/log.h"
#include "res/strings.h"
#include "tools/cli.h"

namespace {

std::vector<CliCommand>& Registry() {
  static std::vector<CliCommand> commands;
  return commands;
}

void Usage() {
  fprintf(stderr,
          "usage: zorvix-cli [--server URL] [--user U] [--password P] [--config-dir DIR]\n"
          "                  [--data-dir DIR] [-v] COMMAND [ARGS]\ncommands:\n");
  for (const auto& c : CliCommands()) fprintf(stderr, "  %s\n", c.usage);
}

}  // namespace

CliRegistrar::CliRegistrar(const CliCommand& command) { Registry().push_back(command); }

const std::vector<CliCommand>& CliCommands() { return Registry(); }

int CliFail(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  fputs("zorvix-cli: ", stderr);
  vfprintf(stderr, fmt, args);
  fputc('\n', stderr);
  va_end(args);
  return 1;
}

int main(int argc, char** argv) {
  CliOptions options;
  std::vector<std::string> words;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&](std::string* out) {
      if (i + 1 >= argc) return false;
      *out = argv[++i];
      return true;
    };
    if (!words.empty()) words.push_back(a);  // after the command: its own arguments
    else if (a == "--server") { if (!value(&options.server)) { Usage(); return 2; } }
    else if (a == "--user") { if (!value(&options.user)) { Usage(); return 2; } }
    else if (a == "--password") { if (!value(&options.password)) { Usage(); return 2; } }
    else if (a == "--config-dir") { if (!value(&options.config_dir)) { Usage(); return 2; } }
    else if (a == "--data-dir") { if (!value(&options.data_dir)) { Usage(); return 2; } }
    else if (a == "-v") options.verbose = true;
    else if (a == "-h" || a == "--help") { Usage(); return 0; }
    else words.push_back(a);
  }
  if (words.empty()) {
    Usage();
    return 2;
  }

  InitConfigDir(LoadText(IDS_TITLE_ZORVIX), options.config_dir);
  SetDataDirOverride(options.data_dir);
  // -v: everything down to protocol detail on standard error; else errors only.
  LogInit(LOG_TO_CONSOLE, nullptr, 0);
  LogSetLevel(options.verbose ? LOG_DETAIL : LOG_ERROR);

  for (const auto& c : CliCommands()) {
    if (words[0] == c.name) return c.run(options, {words.begin() + 1, words.end()});
  }
  fprintf(stderr, "zorvix-cli: unknown command '%s'\n", words[0].c_str());
  Usage();
  return 2;
}
