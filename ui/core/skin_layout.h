// Anchor layout of a skinned window: on every size change each item keeps
// its distances to the sides its anchors name, moving by the difference to
// the previous size (so the first resize maps the design size onto the window).
#pragma once

#include <cstdint>
#include <vector>

#include "ui/core/geometry.h"
#include "ui/core/skin_desc.h"

namespace skin {

// Moves one rectangle from a client of pw x ph to one of cx x cy.
SkinRect AnchorRect(SkinRect r, uint32_t anchors, int cx, int cy, int pw, int ph);

// Applies AnchorRect to every button, then every static, and stores the new
// size as the previous one. Returns the indexes of the control statics, in
// file order, whose child windows must follow.
std::vector<int> ApplyAnchors(SkinModel& model, int cx, int cy);

}  // namespace skin
