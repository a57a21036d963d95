// A 5x7 pixel font for the text burnt into the simulated cameras' pictures
// (camera name, lens, running clock). Upper-case letters, digits and a few signs;
// lower-case letters are drawn as upper case, anything else as a blank.
#pragma once

#include <cstdint>
#include <string_view>

namespace sim {

inline constexpr int kGlyphWidth = 5;
inline constexpr int kGlyphHeight = 7;

// Draws `text` into an 8-bit plane at (x, y), each font pixel a `scale` x `scale`
// square of `value`. Pixels outside the plane are skipped.
void DrawText(uint8_t* plane, int stride, int width, int height, int x, int y, int scale,
              std::string_view text, uint8_t value);

// Width in pixels of `text` drawn at `scale` (one blank column between glyphs).
int TextWidth(std::string_view text, int scale);

}  // namespace sim
