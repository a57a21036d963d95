#pragma once

#include <string>

// "V%d.%d.%d.%d" of the program's version, most significant first (e.g. "V1.0.0.1").
std::string GetVersionString();
