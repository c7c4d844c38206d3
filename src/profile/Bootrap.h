#pragma once
// The launch scene's start-up object: survives every scene change and loads
// the player profile once, then hands over to the home screen.
#include "platform/engine/Behaviour.h"

namespace bv {

class Bootrap : public Behaviour {
public:
    static inline Bootrap* Instance = nullptr;
    std::string_view TypeName() const override { return "Bootrap"; }

protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;
};

}  // namespace bv
