// zorvix-cli: the program's core without windows, for demonstrations,
// scripting and checks.
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <string>

#include "app/config.h"
#include "base/log.h"
#include "media/mp4/mp4_repair.h"
#include "platform/stop_signals.h"
#include "res/strings.h"
#include "tools/cli.h"
#include "tools/cli_getopt.h"

namespace {

// A function-local static is built on first use, so CliRegistrar objects in other files can push
// into it during static initialisation whatever their order.
std::vector<CliCommand>& Registry() {
  static std::vector<CliCommand> commands;
  return commands;
}

// The global options (before the command); the letters are -v and -h.
enum GlobalOption { kServer = 256, kUser, kPassword, kConfigDir, kDataDir };

// CliGetopt needs the all-zero entry at the end; --help returns 'h', the same id as -h.
constexpr option kGlobalOptions[] = {
    {"server", required_argument, nullptr, kServer},
    {"user", required_argument, nullptr, kUser},
    {"password", required_argument, nullptr, kPassword},
    {"config-dir", required_argument, nullptr, kConfigDir},
    {"data-dir", required_argument, nullptr, kDataDir},
    {"help", no_argument, nullptr, 'h'},
    {nullptr, 0, nullptr, 0},
};

void Usage() {
  fprintf(stderr,
          "usage: zorvix-cli [--server URL] [--user U] [--password P] [--config-dir DIR]\n"
          "                  [--data-dir DIR] [-v] COMMAND [ARGS]\ncommands:\n");
  // Usage lines appear in registration order.
  for (const auto& c : CliCommands()) fprintf(stderr, "  %s\n", c.usage);
}

// Recordings a crash cut off (in this or the viewer's run) get their index
// back at any start.
void RepairRecordings() {
  for (const Mp4RepairResult& r : RepairUnfinishedRecordings(DataDir())) {
    if (r.outcome == Mp4RepairOutcome::kRepaired) {
      // kept_ms prints in seconds with one decimal, e.g. 12345 gives "12.3 s".
      fprintf(stderr, "zorvix-cli: repaired the unfinished recording %s (%.1f s)\n", r.path.c_str(),
              r.kept_ms / 1000.0);
    } else if (r.outcome == Mp4RepairOutcome::kFailed) {
      fprintf(stderr, "zorvix-cli: cannot repair the unfinished recording %s\n", r.path.c_str());
    }
  }
}

}  // namespace

CliRegistrar::CliRegistrar(const CliCommand& command) { Registry().push_back(command); }

const std::vector<CliCommand>& CliCommands() { return Registry(); }

namespace {
// Atomic because the stop callback writes it and the running command reads it without a lock.
std::atomic<int> g_stop_signal{0};
}  // namespace

void CliCatchStopSignals() {
  // Each stop signal the callback sees overwrites the stored number.
  OnStopSignal([](int sig) { g_stop_signal = sig; });
}

int CliStopSignal() { return g_stop_signal.load(); }

int CliStoppedStatus(int status) {
  const int sig = CliStopSignal();
  if (sig == 0) return status;
  fprintf(stderr, "zorvix-cli: stopped by %s\n", StopSignalName(sig));
  // For example SIGINT (2) gives 130.
  return 128 + sig;
}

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
  bool help = false;
  // The handler never sets the error text; returning false for 'h' stops the parse, and main tests
  // `help` before `parsed`, so that stop is not reported as an error.
  auto take = [&](int id, const char* value, std::string*) {
    switch (id) {
      case kServer:
        options.server = value;
        break;
      case kUser:
        options.user = value;
        break;
      case kPassword:
        options.password = value;
        break;
      case kConfigDir:
        options.config_dir = value;
        break;
      case kDataDir:
        options.data_dir = value;
        break;
      case 'v':
        options.verbose = true;
        break;
      case 'h':
        help = true;
        return false;  // the usage, whatever follows
    }
    return true;
  };
  std::string error;
  // argv + 1 drops the program name; kStopAtFirst leaves the command and its own options in
  // `words`, e.g. "-v live --seconds 3 CAM" gives words "live --seconds 3 CAM".
  const bool parsed = CliGetopt({argv + 1, argv + argc}, "vh", kGlobalOptions,
                                CliWords::kStopAtFirst, take, &words, &error);
  if (help) {
    Usage();
    return 0;
  }
  if (!parsed) {
    fprintf(stderr, "zorvix-cli: %s\n", error.c_str());
    Usage();
    // Usage errors exit with 2, apart from the 1 that CliFail returns.
    return 2;
  }
  if (words.empty()) {
    Usage();
    return 2;
  }

  InitConfigDir(LoadText(IDS_TITLE_ZORVIX), options.config_dir);
  // The data directory override is set before RepairRecordings, so the repair scan and later
  // commands see --data-dir.
  SetDataDirOverride(options.data_dir);
  // -v: everything down to protocol detail on standard error; else errors only.
  LogInit(LOG_TO_CONSOLE, nullptr, 0);
  LogSetLevel(options.verbose ? LOG_DETAIL : LOG_ERROR);
  RepairRecordings();

  for (const auto& c : CliCommands()) {
    // The first command with a matching name runs with the words after it, and its result is the
    // exit status.
    if (words[0] == c.name) return c.run(options, {words.begin() + 1, words.end()});
  }
  fprintf(stderr, "zorvix-cli: unknown command '%s'\n", words[0].c_str());
  Usage();
  return 2;
}
