/*
 * Lists the possible paths of the skin description in search order, leaving out any whose base
 * folder is empty, and picks the first one the process can read.
 */
#include "ui/core/skin_location.h"

#include <unistd.h>

std::vector<std::string> SkinDescCandidates(const std::string& env_dir,
                                            const std::string& program_dir,
                                            const std::string& source_dir) {
  std::vector<std::string> out;
  if (!env_dir.empty()) out.push_back(env_dir + "/gui.desc");
  if (!program_dir.empty()) {
    out.push_back(program_dir + "/gui/gui.desc");
    out.push_back(program_dir + "/../share/zorvix/gui/gui.desc");
  }
  if (!source_dir.empty()) out.push_back(source_dir + "/res/gui/gui.desc");
  return out;
}

// Only probes each path with access(R_OK); the earliest readable path wins, and a later one is
// never checked.
std::string FirstReadable(const std::vector<std::string>& paths) {
  for (const auto& p : paths)
    if (access(p.c_str(), R_OK) == 0) return p;
  return "";
}
