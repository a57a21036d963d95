/*
 * Escapes text byte by byte, so bytes 0x80 and up pass through unchanged and UTF-8 names stay
 * readable.
 */
#include "tools/cli_text.h"

#include <cstdio>

std::string CliPrintable(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    if (c < 0x20 || c == 0x7F) {
      char hex[8];
      snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    } else if (c == '\\') {
      out += "\\\\";
    } else {
      out += char(c);
    }
  }
  return out;
}
