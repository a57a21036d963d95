/*
 * Converts the per-slot camera uuids to a comma-joined text and back. Interior empty entries keep
 * their slots, and trailing ones are dropped both ways.
 */
#include "ui/core/tile_memory.h"

std::string FormatTileMemory(const std::vector<std::string>& uuids) {
  size_t n = uuids.size();
  while (n > 0 && uuids[n - 1].empty()) --n;
  std::string text;
  for (size_t i = 0; i < n; ++i) {
    if (i > 0) text += ',';
    text += uuids[i];
  }
  return text;
}

std::vector<std::string> ParseTileMemory(const std::string& text) {
  std::vector<std::string> uuids;
  size_t start = 0;
  // The `<=` adds a final empty entry after a trailing comma, or for an empty text; the trim below
  // removes it.
  while (start <= text.size()) {
    const size_t comma = text.find(',', start);
    const size_t end = comma == std::string::npos ? text.size() : comma;
    uuids.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  while (!uuids.empty() && uuids.back().empty()) uuids.pop_back();
  return uuids;
}
