#pragma once
// The rating prompt shown after level 5 is won: every button leads to the
// end-of-level panel first; rating then opens the game's store page.
#include "platform/engine/Behaviour.h"

namespace bv {

class GotoGoolePlayStar : public Behaviour {
public:
    void CloseStar();
    // CloseStar, then the platform's store page of the game.
    void GoToGrade();
    // CloseStar, then the feedback page with no rating.
    void GoToFeedback();
    std::string_view TypeName() const override { return "GotoGoolePlayStar"; }
};

}  // namespace bv
