#pragma once
// The feedback button: opens the game's feedback page on the web service in
// the device's browser, with no rating ("&star=-1").
#include <string>

#include "platform/engine/Behaviour.h"

namespace bv {

class Feedback : public Behaviour {
public:
    // The last feedback address opened.
    std::string urlFeedback;

    void Fb();

    std::string_view TypeName() const override { return "Feedback"; }
};

}  // namespace bv
