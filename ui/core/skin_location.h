// Where the program finds its skin description, first existing wins:
//   1. $ZORVIX_SKIN_DIR/gui.desc (a skin of one's own)
//   2. <program folder>/gui/gui.desc (an installed copy beside the program)
//   3. <program folder>/../share/zorvix/gui/gui.desc
//   4. the source tree's res/gui/gui.desc (running from a build folder)
#pragma once

#include <string>
#include <vector>

std::vector<std::string> SkinDescCandidates(const std::string& env_dir,
                                            const std::string& program_dir,
                                            const std::string& source_dir);

// The first candidate that is a readable file, "" when none is.
std::string FirstReadable(const std::vector<std::string>& paths);
