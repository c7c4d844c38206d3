#pragma once
// One progress star of the play screen (and of the end panel): Win() lights it
// with a spinning hop up and back; Reset() puts it back unlit at rest.
#include "platform/engine/Behaviour.h"
#include "platform/engine/Math.h"

namespace bv {

class Image;
class Sprite;
class UIRect;

class EffectStar : public Behaviour {
public:
    // The hop is 0.8 world units high at 2 units a second; screen UI is laid
    // out in reference pixels, 100 to the unit.
    static constexpr float kPixelsPerUnit = 100.0f;
    static constexpr float kHopHeight = 0.8f * kPixelsPerUnit;
    static constexpr float kHopSpeed = 2.0f * kPixelsPerUnit;
    static constexpr float kTurnPerFrame = 10.0f;

    UIRect* rectTransform = nullptr;
    Image* img = nullptr;
    const Sprite* starOn = nullptr;
    const Sprite* starOff = nullptr;
    Vector3 startPos;
    Vector3 endPos;
    bool end1 = true;
    bool end2 = true;

    void Reset();
    void Win();

    std::string_view TypeName() const override { return "EffectStar"; }

protected:
    void Awake() override;
    void OnEnable() override;
    void Start() override;

private:
    Routine SetAnim();
    // The rest position is taken once, before the first hop or reset needs it.
    void KnowRest();
    void SetSprite(const Sprite* s);

    bool restKnown_ = false;
};

}  // namespace bv
