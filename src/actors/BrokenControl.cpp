/*
 * Turns the time since activation into a strip frame, hides the strip after its last frame, and
 * later deactivates the whole object.
 */
#include "actors/BrokenControl.h"

#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"
#include "platform/render/SpriteRenderer.h"

namespace bv {

void BrokenControl::Awake() { strip_ = gameObject().GetComponent<SpriteRenderer>(); }

void BrokenControl::OnEnable() {
    shownAt_ = Time::time();
    if (strip_) {
        strip_->frame = 0;
        // The previous showing may have ended with the strip disabled.
        strip_->SetEnabled(true);
    }
}

void BrokenControl::Update() {
    const double shown = Time::time() - shownAt_;
    if (shown >= kOffSeconds) {
        OffObject();
        return;
    }
    if (!strip_) return;
    // At 0.3 s, 0.3 * 16 = 4.8 gives frame 4.
    const int frame = static_cast<int>(shown * kFramesPerSecond);
    if (frame >= strip_->frameCount) {
        strip_->SetEnabled(false);
    } else {
        strip_->frame = frame;
    }
}

void BrokenControl::OffObject() { gameObject().SetActive(false); }

}  // namespace bv
