// Text that zorvix-cli prints on behalf of others.
#pragma once

#include <string>

// Text from the network (names, ids, paths) made safe for a terminal:
// control characters and DEL become \xNN, a backslash becomes two, so a
// name cannot move the cursor, clear the screen or fake a line.
std::string CliPrintable(const std::string& text);
