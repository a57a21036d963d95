// The simulated cameras' picture: a lens-tinted gradient, a bouncing block
// (so that a viewer can see the picture move) and burnt-in text with the
// camera's name, the lens and a running clock.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sim {

// One I420 picture with tightly packed planes.
struct I420Picture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> y, u, v;
};

// Draws frame number `index` of a clip at `fps` frames a second.
void DrawTestPicture(const std::string& title, int lens, int index, int fps, I420Picture* out);

}  // namespace sim
