#pragma once
// The three options for players who need them (profile/PlayerOptions.h), as
// a column of toggle buttons a settings panel holds: "OptionColourBlind",
// "OptionLargeNumbers", "OptionReducedMotion", each captioned with its state
// ("Large numbers: Off"). A press stores the option and applies it at once.
#include "platform/engine/Math.h"

namespace bv {

class Transform;

// Adds the toggles under `parent`: at `first`, then `step` apart downwards
// (a stacking parent places them itself), each `size`.
void BuildOptionToggles(Transform* parent, Vector2 first, float step, Vector2 size, float fontSize);

}  // namespace bv
