/*
 * Swaps a UI image between two sprites and animates the lit one, moving it up and back while it
 * turns, one step per frame. The rest position is read once, and both the reset and the hop work
 * from it. The two end flags carry the phase: both false on the way up, only end1 true on the way
 * down, both true at rest. Each activation puts the object back to the unlit rest state.
 */
#include "actors/EffectStar.h"

#include "platform/engine/GameObject.h"
#include "platform/engine/Resources.h"
#include "platform/engine/Time.h"
#include "platform/ui/Image.h"
#include "platform/ui/UIRect.h"

namespace bv {

void EffectStar::Awake() {
    if (!img) img = gameObject().GetComponent<Image>();
    if (!rectTransform) rectTransform = gameObject().GetComponent<UIRect>();
    if (!starOn) starOn = Resources::LoadSprite("ui/star_on");
    if (!starOff) starOff = Resources::LoadSprite("ui/star_off");
}

void EffectStar::OnEnable() { Reset(); }

void EffectStar::Start() { KnowRest(); }

void EffectStar::KnowRest() {
    if (restKnown_) return;
    restKnown_ = true;
    startPos = transform().localPosition();
    endPos = startPos + Vector3{0, kHopHeight, 0};
}

void EffectStar::SetSprite(const Sprite* s) {
    if (img && s) img->sprite = s;
}

void EffectStar::Reset() {
    KnowRest();
    SetSprite(starOff);
    end1 = end2 = true;
    transform().SetLocalPosition(startPos);
    transform().SetLocalEulerAngles({0, 0, 0});
}

void EffectStar::Win() {
    KnowRest();
    end1 = end2 = false;
    SetSprite(starOn);
    // One hop at a time: a second Win() restarts the hop instead of doubling it.
    StopAllRoutines();
    if (gameObject().activeInHierarchy()) {
        StartRoutine(SetAnim());
    } else {
        end1 = end2 = true;  // lit at rest; a hidden star has nothing to show
    }
}

Routine EffectStar::SetAnim() {
    while (!end2) {
        Vector3 e = transform().localEulerAngles();
        // The turn is a fixed step per frame, while the move below is scaled by time, so the angle
        // at landing depends on the frame rate.
        e.z -= kTurnPerFrame;
        transform().SetLocalEulerAngles(e);
        Vector3 p = transform().localPosition();
        // At 60 frames a second a step is about 3.3 pixels, so the 80 pixels up take about 24
        // frames.
        const float step = kHopSpeed * Time::deltaTime();
        if (!end1) {
            const Vector2 to = Vector2::MoveTowards(p.xy(), endPos.xy(), step);
            p = {to.x, to.y, p.z};
            transform().SetLocalPosition(p);
            if (to == endPos.xy()) end1 = true;
        }
        // Not an else: the frame that reaches the top already takes the first step down, starting
        // from the p updated above.
        if (end1 && !end2) {
            const Vector2 to = Vector2::MoveTowards(p.xy(), startPos.xy(), step);
            transform().SetLocalPosition({to.x, to.y, p.z});
            if (to == startPos.xy()) {
                end2 = true;
                transform().SetLocalEulerAngles({0, 0, 0});
            }
        }
        co_await NextFrame();
    }
}

}  // namespace bv
