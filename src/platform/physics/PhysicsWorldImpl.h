#pragma once
// Inside PhysicsWorld: what its units (PhysicsWorld.cpp, PhysicsShards.cpp)
// share and nothing else includes. The contact queue, the trigger pairs and
// the bookkeeping that maps game objects to bodies.
#include <box2d/box2d.h>

#include <memory>
#include <vector>

#include "platform/physics/Collider2D.h"
#include "platform/physics/PhysicsWorld.h"

namespace bv {
namespace physics_detail {

inline Collider2D* ColliderOf(const b2Fixture* f) {
    return reinterpret_cast<Collider2D*>(const_cast<b2Fixture*>(f)->GetUserData().pointer);
}

inline b2Vec2 ToB2(Vector2 v) { return {v.x, v.y}; }
inline Vector2 FromB2(b2Vec2 v) { return {v.x, v.y}; }

struct ContactEvent {
    Collider2D* a;
    Collider2D* b;
    bool begin;
    int pointCount;
    b2Vec2 points[2];
    b2Vec2 normal;  // from a to b
    b2Vec2 velocityA, velocityB;
};

struct TriggerPair {
    Collider2D* trigger;
    Collider2D* other;
    // By creation order, not by address (see Collider2D::serial).
    bool operator<(const TriggerPair& o) const {
        if (trigger->serial() != o.trigger->serial()) return trigger->serial() < o.trigger->serial();
        return other->serial() < o.other->serial();
    }
    bool operator==(const TriggerPair& o) const { return trigger == o.trigger && other == o.other; }
};

}  // namespace physics_detail

struct PhysicsWorld::Impl : b2ContactFilter {
    using ContactEvent = physics_detail::ContactEvent;
    using TriggerPair = physics_detail::TriggerPair;
    // Box2D's own filter (category and mask bits), used while every layer in
    // use has a bit; `this` (the exact matrix) takes over past 16 layers.
    b2ContactFilter bitFilter;
    PhysicsWorld* owner = nullptr;
    // One per world: events are queued only while that world steps, into
    // the world's own list (worlds may step at once, StepPool.h); Step then
    // takes them in world order.
    struct Listener : b2ContactListener {
        b2World* world = nullptr;
        std::vector<ContactEvent> events;
        int begins = 0;
        Listener() { events.reserve(1024); }
        void BeginContact(b2Contact* contact) override { Queue(*world, contact, true, events, begins); }
        void EndContact(b2Contact* contact) override { Queue(*world, contact, false, events, begins); }
    };
    std::vector<std::unique_ptr<Listener>> listeners;
    std::vector<std::unique_ptr<Listener>> spareListeners;  // one for each of the shards' spare worlds
    std::vector<std::unique_ptr<BodyRecord>> records;
    std::vector<BodyRecord*> movers;  // records of dynamic and kinematic bodies
    std::vector<BodyRecord*> mirrorsDue;  // mirrored bodies set since the last step
    std::vector<std::unique_ptr<BodyRecord>> spareRecords;  // released records, lent again
    std::vector<ContactEvent> contacts;
    std::vector<Collider2D*> triggers;
    std::vector<TriggerPair> pairs, currentPairs, previousPairs;
    int beginCount = 0;

    bool ShouldCollide(b2Fixture* fa, b2Fixture* fb) override {
        // Triggers get the runtime's own overlap pass, never Box2D contacts.
        if (fa->IsSensor() || fb->IsSensor()) return false;
        return owner->LayersCollide(physics_detail::ColliderOf(fa)->gameObject().layer(), physics_detail::ColliderOf(fb)->gameObject().layer());
    }

    static void Queue(b2World& world, b2Contact* contact, bool begin, std::vector<ContactEvent>& out, int& begins) {
        // Box2D also ends contacts when the game removes a fixture between
        // steps; those carry no event (the collider is leaving).
        if (!world.IsLocked()) return;
        ContactEvent e{};
        e.a = physics_detail::ColliderOf(contact->GetFixtureA());
        e.b = physics_detail::ColliderOf(contact->GetFixtureB());
        e.begin = begin;
        b2WorldManifold wm;
        contact->GetWorldManifold(&wm);
        e.pointCount = contact->GetManifold()->pointCount;
        e.points[0] = wm.points[0];
        e.points[1] = wm.points[1];
        e.normal = wm.normal;
        e.velocityA = contact->GetFixtureA()->GetBody()->GetLinearVelocity();
        e.velocityB = contact->GetFixtureB()->GetBody()->GetLinearVelocity();
        out.push_back(e);
        if (begin) ++begins;
    }
};

}  // namespace bv
