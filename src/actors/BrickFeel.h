#pragma once
// How a brick answers a hit, beyond the rules: its body pops a little larger
// and back, and its break burst takes the colour the body had. Template data
// on every brick (the colours follow the art's palette); it touches only the
// body's drawn size and the burst's tint, never the collider.
#include <array>

#include "platform/engine/Behaviour.h"
#include "platform/engine/Math.h"

namespace bv {

class Item;
class SpriteRenderer;

class BrickFeel : public Behaviour {
public:
    static constexpr float kPopSeconds = 0.12f;
    static constexpr float kPopScale = 0.12f;  // peak extra size of the body

    SpriteRenderer* body = nullptr;
    Vector2 bodySize{1, 1};
    // Burst colour by colour index (plain bricks) and for a fixed body.
    std::array<Color, 8> colours{};
    Color fixedColour = Color::White();

    // Starts (or restarts) the pop.
    void Hit();
    // The colour of the body as it is drawn now.
    Color BodyColour(const Item& item) const;
    // Current extra size factor of the pop (0 when still).
    float popNow() const { return pop_; }

    std::string_view TypeName() const override { return "BrickFeel"; }

protected:
    void OnEnable() override;
    void Update() override;

private:
    float popLeft_ = 0;
    float pop_ = 0;
};

}  // namespace bv
