#pragma once
// The play screen's skill bar: the controller object `OptionsControl`, its
// five buttons along the bottom of the reference canvas (rocket, extra balls,
// move up, remove one, remove two), each with its icon, stock text, price
// badge and radial cooldown fill, and the rocket picture that flies over the
// board.
#include "platform/engine/Math.h"

namespace bv {

class OptionsControl;
class Transform;

// Reference pixels, centre-origin, y up. The row sits in the band below the
// board, between the add-balls button (left), the recall button (right) and
// the aim slider (below), so no button hides the launch line.
struct SkillBarLayout {
    Vector2 rowCentre{0, -768};
    float buttonSize = 110;
    float spacing = 145;               // centre to centre
    Vector3 rocketStart{0, -7.4f, 0};  // world units: below the launch line
};

// Builds the bar under `canvasRoot` (a canvas object or a group on it) and the
// active OptionsControl object; returns the controller.
OptionsControl* BuildSkillBar(Transform* canvasRoot, const SkillBarLayout& layout = {});

}  // namespace bv
