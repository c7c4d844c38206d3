/*
 * Gives the wall an animator on waking if it has none, then plays the flicker clip on every
 * collision.
 */
#include "actors/WallsControl.h"

#include "platform/engine/GameObject.h"
#include "platform/render/Animator.h"

namespace bv {

void WallsControl::Awake() {
    if (!anim) anim = gameObject().GetComponent<Animator>();
    if (!anim) anim = gameObject().AddComponent<Animator>();
}

void WallsControl::OnCollisionEnter2D(const Collision2D&) {
    if (anim) anim->Play("wallFlicker");
}

}  // namespace bv
