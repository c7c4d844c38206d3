#pragma once
// Bare Box2D copies of the runtime's physics, for "ours against raw"
// benchmarks. Big volleys spread the balls over several worlds (each with
// mirrors of the static bodies), so the fair raw side steps the same worlds:
// CopyShards. CopyAsOneWorld puts every body in a single world instead, which
// is what Box2D alone would be asked to do with the scene.
//
// Each layer in use gets its own category bit and the layer matrix becomes
// the masks; triggers take no Box2D contacts in our world, so here they meet
// nothing. Include from one .cpp only.
#include <box2d/box2d.h>

#include <map>
#include <memory>
#include <vector>

#include "platform/engine/GameObject.h"
#include "platform/engine/Runtime.h"
#include "platform/physics/BodyCopy.h"
#include "platform/physics/Collider2D.h"
#include "platform/physics/PhysicsWorld.h"

namespace bench {

using Worlds = std::vector<std::unique_ptr<b2World>>;

inline int LayerOf(const b2Fixture* f) {
    return reinterpret_cast<bv::Collider2D*>(const_cast<b2Fixture*>(f)->GetUserData().pointer)->gameObject().layer();
}

inline std::map<int, uint16> LayerBits() {
    bv::PhysicsWorld& physics = bv::Runtime::Get().physics();
    std::map<int, uint16> bits;
    for (int k = 0; k < physics.shardCount(); ++k)
        for (b2Body* b = physics.shard(k).GetBodyList(); b; b = b->GetNext())
            for (b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext())
                if (!bits.count(LayerOf(f)) && bits.size() < 16)
                    bits[LayerOf(f)] = static_cast<uint16>(1u << bits.size());
    return bits;
}

// The enabled bodies of `src` (mirrors too, unless `skipMirrors`) created in
// `dst` oldest first, so the copy's body list (newest first) runs in the same
// order as ours and the solver walks the bodies alike.
inline void CopyBodies(b2World& src, b2World& dst, const std::map<int, uint16>& bits, bool skipMirrors) {
    bv::PhysicsWorld& physics = bv::Runtime::Get().physics();
    std::vector<b2Body*> bodies;
    for (b2Body* b = src.GetBodyList(); b; b = b->GetNext())
        if (b->IsEnabled() && !(skipMirrors && bv::IsMirrorBody(b))) bodies.push_back(b);
    for (auto it = bodies.rbegin(); it != bodies.rend(); ++it) {
        b2Body* b = *it;
        b2BodyDef def = bv::BodyDefOf(*b);
        def.userData.pointer = 0;
        b2Body* copy = dst.CreateBody(&def);
        for (b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext()) {
            const int layer = LayerOf(f);
            b2FixtureDef fd = bv::FixtureDefOf(*f);
            fd.userData.pointer = 0;
            uint16 mask = 0;
            for (const auto& [other, bit] : bits)
                if (physics.LayersCollide(layer, other)) mask |= bit;
            const auto own = bits.find(layer);
            fd.filter.categoryBits = f->IsSensor() || own == bits.end() ? 0 : own->second;
            fd.filter.maskBits = f->IsSensor() ? 0 : mask;
            copy->CreateFixture(&fd);
        }
    }
}

inline std::unique_ptr<b2World> NewWorld() {
    auto w = std::make_unique<b2World>(b2Vec2(0, 0));
    w->SetAllowSleeping(bv::Runtime::Get().physics().world().GetAllowSleeping());
    return w;
}

// Our worlds as they stand, one bare world each.
inline Worlds CopyShards() {
    bv::PhysicsWorld& physics = bv::Runtime::Get().physics();
    const auto bits = LayerBits();
    Worlds out;
    for (int k = 0; k < physics.shardCount(); ++k) {
        out.push_back(NewWorld());
        CopyBodies(physics.shard(k), *out.back(), bits, false);
    }
    return out;
}

// Every body of ours (no mirrors) in a single bare world.
inline Worlds CopyAsOneWorld() {
    bv::PhysicsWorld& physics = bv::Runtime::Get().physics();
    const auto bits = LayerBits();
    Worlds out;
    out.push_back(NewWorld());
    for (int k = 0; k < physics.shardCount(); ++k) CopyBodies(physics.shard(k), *out.back(), bits, true);
    return out;
}

inline void StepAll(Worlds& worlds, float dt) {
    for (auto& w : worlds) w->Step(dt, 8, 3);
}

inline int AwakeDynamic(Worlds& worlds) {
    int n = 0;
    for (auto& w : worlds)
        for (b2Body* b = w->GetBodyList(); b; b = b->GetNext()) n += b->IsAwake() && b->GetType() == b2_dynamicBody;
    return n;
}

}  // namespace bench
