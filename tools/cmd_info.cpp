// `info`: version, folders and interface language; a smoke check of the core.
#include <cstdio>

#include "app/config.h"
#include "app/version.h"
#include "res/strings.h"
#include "tools/cli.h"

namespace {

// Takes no arguments. It prints the localized title with the version, the two folders, and "zh"
// for Chinese or "en" for any other language, then returns 0.
int RunInfo(const CliOptions&, const std::vector<std::string>& args) {
  if (!args.empty()) return CliFail("info takes no arguments");
  printf("%s %s\n", LoadText(IDS_TITLE_ZORVIX).c_str(), GetVersionString().c_str());
  printf("config dir: %s\n", ConfigDir().c_str());
  printf("data dir:   %s\n", DataDir().c_str());
  printf("language:   %s\n", CurrentUiLanguage() == UiLanguage::Chinese ? "zh" : "en");
  return 0;
}

CliRegistrar info({"info", "info                      version, folders, language", RunInfo});

}  // namespace
