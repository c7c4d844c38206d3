#include "turn/DangerPulse.h"

#include <cmath>

#include "profile/PlayerOptions.h"
#include "actors/Item.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/Time.h"
#include "platform/physics/Collider2D.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/render/SpriteRenderer.h"
#include "scenes/SceneData.h"

namespace bv {
namespace {

constexpr Color kThreat{1.0f, 0.35f, 0.35f, 1.0f};

}  // namespace

// Room for the row's hits from the start: the warning first shows mid-volley.
DangerPulse::DangerPulse() { hits_.reserve(16); }

void DangerPulse::OnEnable() { elapsed_ = 0; }

void DangerPulse::OnDisable() {
    RestoreTints();
    if (band) band->color.a = bandBaseAlpha;
}

void DangerPulse::RestoreTints() {
    for (size_t i = 0; i < tintedCount_; ++i) tinted_[i]->color = Color::White();
    tintedCount_ = 0;
}

void DangerPulse::Update() {
    elapsed_ += Time::deltaTime();
    // 0..1..0 once per pulse; with reduced motion a steady warning instead of a flashing one.
    const float wave = PlayerOptions::reducedMotion() ? 0.6f
                                                      : 0.5f - 0.5f * math::Cos(2.0f * kPi * kPulsesPerSecond * elapsed_);
    if (band) band->color.a = bandBaseAlpha * (0.55f + 0.45f * wave);

    RestoreTints();
    // The lowest grid row, wherever the board stands.
    const Vector2 centre{0, scene::kYstart};
    const Vector2 size{9 * scene::kColumnPitch - 0.2f, 0.6f};
    Runtime::Get().physics().BoxCastAll(centre, size, 0, {0, 0}, 0, Physics2D::LayerBit(scene::kLayerBricks), hits_);
    const float k = 0.65f * wave;
    const Color tint{1 + (kThreat.r - 1) * k, 1 + (kThreat.g - 1) * k, 1 + (kThreat.b - 1) * k, 1};
    for (const RaycastHit2D& hit : hits_) {
        if (tintedCount_ == kMaxTinted || !hit.collider) break;
        auto* item = hit.collider->gameObject().GetComponent<Item>();
        if (!item || !item->sprite) continue;
        item->sprite->color = tint;
        tinted_[tintedCount_++] = item->sprite;
    }
}

}  // namespace bv
