/*
 * Gives a game object a moving Box2D body, through a record that colliders on the same object may
 * share. The first attach acquires the record and only the destructor releases it, so detaching
 * and attaching again reuses the same body. Settings are kept in members and also passed to the
 * body once a record exists. Changes to speed, place or sleep end with BodyChanged, so that the
 * body's mirrors in other shards follow.
 */
#include "platform/physics/Rigidbody2D.h"

#include <box2d/box2d.h>

#include "platform/engine/GameObject.h"
#include "platform/engine/Runtime.h"
#include "platform/physics/PhysicsWorld.h"

namespace bv {

Rigidbody2D::~Rigidbody2D() {
    if (!record_) return;
    // Cleared before the release because colliders may keep the record in use after this component
    // is gone.
    record_->rigidbody = nullptr;
    record_->world->Release(record_);
}

void Rigidbody2D::RuntimeAttach() {
    if (!record_) {
        record_ = Runtime::Get().physics().Acquire(gameObject());
        record_->rigidbody = this;
    }
    record_->world->ApplyBodyType(record_);
    record_->world->PartLive(record_, true);
    // Applies a velocity set while the component was not live.
    record_->body->SetLinearVelocity({pendingVelocity_.x, pendingVelocity_.y});
    record_->body->SetAwake(true);
    record_->world->BodyChanged(record_);
}

void Rigidbody2D::RuntimeDetach() {
    if (!record_) return;
    // Forgets the speed, so a later attach starts at rest unless SetVelocity is called in between.
    pendingVelocity_ = {};
    record_->body->SetLinearVelocity({0, 0});
    record_->body->SetAngularVelocity(0);
    record_->world->PartLive(record_, false);
    // Colliders left on an active object fall back to a static body.
    if (gameObject().activeInHierarchy()) record_->world->ApplyBodyType(record_);
    record_->world->BodyChanged(record_);
}

void Rigidbody2D::RuntimeLayerChanged() {
    if (record_) record_->world->DynamicLayerChanged(record_);
}

void Rigidbody2D::SetBodyType(BodyType type) {
    type_ = type;
    if (record_) record_->world->ApplyBodyType(record_);
}

Vector2 Rigidbody2D::velocity() const {
    if (!record_ || !isActiveAndEnabled()) return pendingVelocity_;
    b2Vec2 v = record_->body->GetLinearVelocity();
    return {v.x, v.y};
}

void Rigidbody2D::SetVelocity(Vector2 v) {
    pendingVelocity_ = v;
    if (record_ && isActiveAndEnabled()) {
        record_->body->SetLinearVelocity({v.x, v.y});
        // A zero velocity does not wake a sleeping body.
        if (v.SqrMagnitude() > 0) record_->body->SetAwake(true);
        record_->world->BodyChanged(record_);
    }
}

float Rigidbody2D::angularVelocity() const {
    return record_ ? record_->body->GetAngularVelocity() * kRad2Deg : 0.0f;
}

// Box2D works in radians: 180 degrees per second goes in as about 3.14. Without a record the value
// is dropped, not kept for attach as the linear velocity is.
void Rigidbody2D::SetAngularVelocity(float degreesPerSecond) {
    if (!record_) return;
    record_->body->SetAngularVelocity(degreesPerSecond * kDeg2Rad);
    record_->world->BodyChanged(record_);
}

Vector2 Rigidbody2D::position() const {
    if (!record_) return transform().position().xy();
    b2Vec2 p = record_->body->GetPosition();
    return {p.x, p.y};
}

void Rigidbody2D::SetPosition(Vector2 p) {
    Vector3 current = transform().position();
    transform().SetPosition({p.x, p.y, current.z});
    if (record_) {
        record_->body->SetTransform({p.x, p.y}, record_->body->GetAngle());
        // Read after the transform has moved, so the record holds the version that matches the
        // body's new place.
        record_->syncedVersion = transform().version();
        record_->world->NoteMoved(record_);
        record_->world->BodyChanged(record_);
    }
}

bool Rigidbody2D::IsAwake() const { return record_ && record_->body->IsEnabled() && record_->body->IsAwake(); }

void Rigidbody2D::Sleep() {
    if (!record_) return;
    // Box2D also zeroes the body's linear and angular velocity here, so WakeUp does not restore
    // the earlier motion.
    record_->body->SetAwake(false);
    record_->world->BodyChanged(record_);
}

void Rigidbody2D::WakeUp() {
    if (!record_) return;
    record_->body->SetAwake(true);
    record_->world->BodyChanged(record_);
}

void Rigidbody2D::SetFixedRotation(bool on) {
    fixedRotation_ = on;
    if (!record_) return;
    // Box2D stops the body's turning when the flag changes: its mirrors too.
    record_->body->SetFixedRotation(on);
    record_->world->BodyChanged(record_);
}

void Rigidbody2D::SetBullet(bool on) {
    bullet_ = on;
    if (record_) record_->body->SetBullet(on);
}

void Rigidbody2D::SetGravityScale(float s) {
    gravityScale_ = s;
    if (record_) record_->body->SetGravityScale(s);
}

}  // namespace bv
