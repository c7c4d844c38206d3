#pragma once
// For objects made from a template outside the pools: gone 2 s after they start.
#include "platform/engine/Behaviour.h"

namespace bv {

class DestroyOnself : public Behaviour {
public:
    static constexpr float kLifeSeconds = 2.0f;

    std::string_view TypeName() const override { return "DestroyOnself"; }

protected:
    void Start() override;
};

}  // namespace bv
