#pragma once
// Base of the service objects (the advert facade and its helpers). Its Log
// writes one debug line: a fixed short tag, the object's class name, "]" and
// the message, e.g. "[BV:OM_AdManager]init OM AdManager Start".
//
// Inside a class derived from this, the engine's log is bv::Log (the member
// hides the class name).
#include <string>
#include <string_view>

#include "platform/engine/Behaviour.h"

namespace bv {

class AppBehaviour : public Behaviour {
public:
    static constexpr std::string_view kTag = "[BV:";

    // The line Log writes for this object.
    std::string LogLine(std::string_view message) const;
    void Log(std::string_view message) const;

    std::string_view TypeName() const override { return "AppBehaviour"; }
};

}  // namespace bv
