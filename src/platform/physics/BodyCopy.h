#pragma once
// Recreating a Box2D body or fixture in another world (a shard's mirror, a
// body moving between worlds, a benchmark's bare copy), and telling a mirror
// from the body it copies. Physics code and benchmarks only.
#include <box2d/box2d.h>

#include "platform/physics/PhysicsWorld.h"

namespace bv {

// Everything a fixture was made with; the shape is borrowed (CreateFixture clones it).
inline b2FixtureDef FixtureDefOf(const b2Fixture& f) {
    b2FixtureDef def;
    def.shape = f.GetShape();
    def.density = f.GetDensity();
    def.friction = f.GetFriction();
    def.restitution = f.GetRestitution();
    def.restitutionThreshold = f.GetRestitutionThreshold();
    def.isSensor = f.IsSensor();
    def.filter = f.GetFilterData();
    def.userData = const_cast<b2Fixture&>(f).GetUserData();
    return def;
}

// The body as it stands: type, place, motion, flags, user data.
inline b2BodyDef BodyDefOf(const b2Body& b) {
    b2BodyDef def;
    def.type = b.GetType();
    def.position = b.GetPosition();
    def.angle = b.GetAngle();
    def.linearVelocity = b.GetLinearVelocity();
    def.angularVelocity = b.GetAngularVelocity();
    def.linearDamping = b.GetLinearDamping();
    def.angularDamping = b.GetAngularDamping();
    def.allowSleep = b.IsSleepingAllowed();
    def.awake = b.IsAwake();
    def.fixedRotation = b.IsFixedRotation();
    def.bullet = b.IsBullet();
    def.enabled = b.IsEnabled();
    def.gravityScale = b.GetGravityScale();
    def.userData = const_cast<b2Body&>(b).GetUserData();
    return def;
}

inline BodyRecord* RecordOfBody(const b2Body* body) {
    return reinterpret_cast<BodyRecord*>(const_cast<b2Body*>(body)->GetUserData().pointer);
}

// A shard's copy of a main-world body carries the same record.
inline bool IsMirrorBody(const b2Body* body) { return RecordOfBody(body)->body != body; }

}  // namespace bv
