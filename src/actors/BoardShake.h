#pragma once
// A light shake of the view when a bomb goes off: the main camera wobbles
// around its rest position and settles within a fraction of a second. Only
// the picture moves; the board, its bodies and the aim stay where they are.
// Kicks during a shake restart it at full strength (chains never add up).
#include "platform/engine/Behaviour.h"
#include "platform/engine/Math.h"

namespace bv {

class BoardShake : public Behaviour {
public:
    static constexpr float kAmplitude = 0.09f;  // world units
    static constexpr float kSeconds = 0.3f;

    // Shakes the live instance, if any.
    static void Kick();
    bool shaking() const { return left_ > 0; }

    std::string_view TypeName() const override { return "BoardShake"; }

protected:
    void OnEnable() override;
    void OnDisable() override;
    void LateUpdate() override;

private:
    static inline BoardShake* instance_ = nullptr;
    Vector3 rest_{};
    float left_ = 0;
};

}  // namespace bv
