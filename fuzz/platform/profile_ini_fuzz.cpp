// The INI reader behind config.ini: a file of any bytes, read section by
// section and key by key as the program does, then written to (in the
// driver's own folder) and read back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/support/fuzz_input.h"
#include "platform/profile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 64 * 1024) return 0;
  std::string path = fuzz::WriteTempFile("config.ini", data, size);
  std::vector<std::string> sections = {"env", "config", "login", "ui", ""};
  for (const auto& section : profile::GetSection(path, "env")) {
    (void)profile::GetString(path, "env", section.first);
    (void)profile::ParseInt(section.second);
  }
  for (const std::string& section : sections) {
    (void)profile::GetSection(path, section);
    (void)profile::GetInt(path, section, "max_idle_time", -1);
    (void)profile::GetString(path, section, "discovery_url", "none");
  }
  // A write must read back as written, whatever else the file holds.
  if (profile::WriteString(path, "main", "fuzz_key", "value 1")) {
    auto back = profile::GetString(path, "main", "fuzz_key");
    if (!back || *back != "value 1") std::abort();
    (void)profile::DeleteKey(path, "main", "fuzz_key");
  }
  (void)profile::WriteSection(path, "network", {{"a", "1"}, {"b", "\"2\""}});
  return 0;
}
