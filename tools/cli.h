// zorvix-cli's command registry. Each cmd_*.cpp file registers its commands
// with a static CliRegistrar; main() parses the global options and runs one.
#pragma once

#include <string>
#include <vector>

#include "tools/cli_text.h"

// Global options, parsed before the command name.
struct CliOptions {
  std::string server;      // --server URL: the discovery base ("" = configuration)
  std::string user;        // --user ("" = the saved [login] user)
  std::string password;    // --password ("" = the saved [login] password)
  std::string config_dir;  // --config-dir
  std::string data_dir;    // --data-dir
  bool verbose = false;    // -v: the protocol-level log on standard error
};

struct CliCommand {
  const char* name;   // the first word, e.g. "devices" or "sd"
  const char* usage;  // one line per form, e.g. "records DEVICE DAY"
  // Runs with the words after the name; returns the exit status.
  int (*run)(const CliOptions& options, const std::vector<std::string>& args);
};

// Registers a command at static-initialisation time.
struct CliRegistrar {
  explicit CliRegistrar(const CliCommand& command);
};

const std::vector<CliCommand>& CliCommands();

// Stop signals during a media command: from CliCatchStopSignals on, the first
// SIGINT, SIGTERM or SIGHUP only asks the command to stop (it then stops its
// streams, so a recording gets its index); a second one ends the process.
void CliCatchStopSignals();
// The stop signal received since CliCatchStopSignals, or 0.
int CliStopSignal();
// A command's exit status after it stopped its streams: `status` when no stop
// signal came; else a line saying so and 128 + the signal, as a shell reports
// a process ended by it (the recording, if any, is complete).
int CliStoppedStatus(int status);

// Prints "zorvix-cli: <message>" to standard error and returns 1 (for `return CliFail(...)`).
int CliFail(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
