// zorvix-cli: the program's core without windows, for demonstrations,
// scripting and checks.
#include <cstdio>
#include <cstring>
#include <string>

#include "app/config.h"
#include "app/log.h"
#include "app/startup.h"
#include "app/version.h"
#include "res/strings.h"

namespace {

void Usage() {
  fprintf(stderr,
          "usage: zorvix-cli [--config-dir DIR] [--data-dir DIR] [-v] COMMAND\n"
          "commands:\n"
          "  info      version, folders and the interface language\n");
}

}  // namespace

int main(int argc, char** argv) {
  StartupOptions options;
  bool verbose = false;
  std::string command;
  // The first word that is not an option becomes the command, and a second one is a usage error
  // with status 2. A --config-dir or --data-dir with no value after it is taken as the command.
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--config-dir" && i + 1 < argc) options.config_dir = argv[++i];
    else if (a == "--data-dir" && i + 1 < argc) options.data_dir = argv[++i];
    else if (a == "-v") verbose = true;
    else if (a == "-h" || a == "--help") { Usage(); return 0; }
    else if (command.empty()) command = a;
    else { Usage(); return 2; }
  }
  if (command.empty()) { Usage(); return 2; }

  // The folder overrides are set before logging starts and before anything is printed.
  InitConfigDir(LoadText(IDS_TITLE_ZORVIX), options.config_dir);
  SetDataDirOverride(options.data_dir);
  LogInit(verbose ? LOG_TO_CONSOLE : 0, nullptr, 0);
  if (verbose) LogSetLevel(LOG_DETAIL);

  if (command == "info") {
    printf("%s %s\n", LoadText(IDS_TITLE_ZORVIX).c_str(), GetVersionString().c_str());
    printf("config dir: %s\n", ConfigDir().c_str());
    printf("data dir:   %s\n", DataDir().c_str());
    // Every language other than Chinese prints as "en".
    printf("language:   %s\n", CurrentUiLanguage() == UiLanguage::Chinese ? "zh" : "en");
    return 0;
  }
  fprintf(stderr, "zorvix-cli: unknown command '%s'\n", command.c_str());
  Usage();
  return 2;
}
