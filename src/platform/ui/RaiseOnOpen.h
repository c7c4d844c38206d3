#pragma once
// Put on a panel's root: each time the panel opens it moves to the end of
// its parent's children, so it draws above (and takes the touches before)
// every panel already open beside it, whoever opened it - a button, the back
// key or a script. The move waits for the frame's late update, outside any
// walk over the parent's children, and is drawn that same frame.
#include "platform/engine/Behaviour.h"

namespace bv {

class RaiseOnOpen : public Behaviour {
public:
    std::string_view TypeName() const override { return "RaiseOnOpen"; }

protected:
    void OnEnable() override { pending_ = true; }
    void LateUpdate() override;

private:
    bool pending_ = false;
};

}  // namespace bv
