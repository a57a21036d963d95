// Thumbnails of the simulated account service: a small JPEG whose colours
// are derived from its name, so every camera and recording has its own.
#pragma once

#include <string>

// A 320x180 baseline JPEG; "" when encoding fails.
std::string MakeThumbnailJpeg(const std::string& name);
