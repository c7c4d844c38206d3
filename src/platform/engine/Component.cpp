/*
 * Turns enabled and active changes into lifecycle hooks. live_ pairs OnEnable with OnDisable, and
 * awoken_ limits Awake to one run.
 */
#include "platform/engine/Component.h"

#include "platform/engine/GameObject.h"

namespace bv {

Transform& Component::transform() const { return owner_->transform(); }

bool Component::isActiveAndEnabled() const { return live_; }

void Component::SetEnabled(bool on) {
    if (enabled_ == on) return;
    enabled_ = on;
    // On an inactive object only the flag changes; RunActivate reads it when the object becomes
    // active.
    if (!owner_ || !owner_->activeInHierarchy()) return;
    if (on)
        RunActivate();
    else
        RunDeactivate();
}

void Component::RunActivate() {
    if (!awoken_) {
        awoken_ = true;
        Awake();
        // Awake may have deactivated or destroyed the object.
        if (!owner_->activeInHierarchy() || owner_->isDestroyed()) return;
    }
    // Tested after Awake, so a disabled component on an active object still wakes.
    if (!enabled_ || live_) return;
    live_ = true;
    RuntimeAttach();
    OnEnable();
}

void Component::RunDeactivate() {
    if (!live_) return;
    live_ = false;
    OnDisable();
    RuntimeDetach();
}

}  // namespace bv
