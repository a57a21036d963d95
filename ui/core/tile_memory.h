// Which cameras the live tiles showed, by slot, as the viewer keeps them
// between runs in [config] tiles: their uuids joined by ",", an empty entry
// for an empty tile ("ZVX1,,ZVX3").
#pragma once

#include <string>
#include <vector>

// Empty entries keep their slots; trailing empty ones are left out, both
// ways, so that empty tiles leave an empty text.
std::string FormatTileMemory(const std::vector<std::string>& uuids);
std::vector<std::string> ParseTileMemory(const std::string& text);
