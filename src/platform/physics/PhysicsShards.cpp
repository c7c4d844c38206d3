// The shards of the physics world: opening them, placing dynamic bodies in
// them, and mirroring the main world's static and kinematic bodies into them
// (the manual is PhysicsShards.h).
#include "platform/physics/PhysicsShards.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/physics/BodyCopy.h"
#include "platform/physics/Collider2D.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/PhysicsWorldImpl.h"
#include "platform/physics/StepPool.h"

namespace bv {

using namespace physics_detail;

namespace {

// A copy must lead back to its record, as RecordOfBody reads it from the user data and
// IsMirrorBody compares the record's body with the one asked about.
b2BodyDef CopyOf(const b2Body* b, uintptr_t userData) {
    b2BodyDef def = BodyDefOf(*b);
    def.userData.pointer = userData;
    return def;
}

}  // namespace

// Makes `count` contacts at once and drops them again, so the world's block allocator keeps their
// memory for later contacts. Each circle overlaps the one wall, which gives its contact.
void ReserveContacts(b2World& world, int count) {
    constexpr int kPile = 16;     // circles on one spot: 120 pairs each pile
    constexpr float kGap = 0.5f;  // between piles: wider than two fattened circle boxes
    // Rounded up: 40 circles make 3 piles. Piles limit the circle pairs the broad phase has to
    // sort out: two of 16 and one of 8 give 268, where a single spot would give 780.
    const int piles = (count + kPile - 1) / kPile;
    b2BodyDef def;
    def.position = {1.0e5f, 1.0e5f};
    b2Body* wall = world.CreateBody(&def);
    b2PolygonShape box;
    // Wide enough for all piles: 3 of them sit at -0.75, -0.25 and 0.25, inside a half width of
    // 1.75.
    box.SetAsBox(static_cast<float>(piles) * kGap * 0.5f + 1, 1);
    wall->CreateFixture(&box, 0);
    def.type = b2_dynamicBody;
    b2Body* crowd = world.CreateBody(&def);
    b2CircleShape circle;
    circle.m_radius = 0.1f;
    for (int i = 0; i < count; ++i) {
        circle.m_p = {(static_cast<float>(i / kPile) - static_cast<float>(piles) * 0.5f) * kGap, 0};
        crowd->CreateFixture(&circle, 0);
    }
    world.Step(0, 1, 1);  // finds the pairs: one contact per circle (a body never meets itself)
    world.DestroyBody(crowd);
    world.DestroyBody(wall);
}

// Does for bodies and fixtures what ReserveContacts does for contacts. Everything is made before
// anything is destroyed, since making and destroying one by one would reuse the same block.
void WarmBlocks(b2World& world, int bodies, const std::vector<const b2Shape*>& shapes, int copies) {
    b2BodyDef def;
    // A disabled body puts no shapes in the broad phase, so crowding them on one spot makes no
    // pairs.
    def.enabled = false;
    def.position = {1.0e5f, 1.0e5f};
    std::vector<b2Body*> made;
    made.reserve(static_cast<size_t>(std::max(0, bodies)));
    for (int i = 0; i < bodies; ++i) made.push_back(world.CreateBody(&def));
    b2Body* holder = world.CreateBody(&def);
    for (int i = 0; i < copies; ++i)
        for (const b2Shape* shape : shapes) holder->CreateFixture(shape, 0);
    world.DestroyBody(holder);
    for (b2Body* b : made) world.DestroyBody(b);
}

namespace {

// The reservation runs before a listener is attached, so its contacts raise no events.
std::unique_ptr<b2World> NewWorld() {
    auto w = std::make_unique<b2World>(b2Vec2(0, 0));
    ReserveContacts(*w, ShardSet::kReservedContacts);
    return w;
}

}  // namespace

// Builds spare worlds ahead of time for OpenShard to take. `wanted` counts the open worlds too: at
// a capacity of 100, 250 balls need 3, raised to spreadOver if that is more and cut at kMaxShards.
void PhysicsWorld::ReserveShards(int dynamicBodies, int staticBodies) {
    const int wanted = std::min(
        kMaxShards, std::max(shards_.spreadOver, (std::max(0, dynamicBodies) + shards_.capacity - 1) / shards_.capacity));
    const int have = shards_.count() + static_cast<int>(shards_.spares.size());
    if (have >= wanted) return;
    // Room for the mirrors of everything solid the main world holds now,
    // twice over (the board fills up as rows come in), and for a world of balls.
    int mirrored = 0;
    // Borrowed from live fixtures, so the list is good only while those fixtures stand.
    std::vector<const b2Shape*> shapes;
    for (auto& r : impl_->records) {
        if (r->shard != 0 || r->body->GetType() == b2_dynamicBody) continue;
        ++mirrored;
        for (const b2Fixture* f = r->body->GetFixtureList(); f; f = f->GetNext())
            if (!f->IsSensor()) shapes.push_back(f->GetShape());
    }
    // The caller may know the board holds more than that later (a level's
    // fullest rows): room for those too, as boxes.
    b2PolygonShape box;
    box.SetAsBox(0.5f, 0.5f);
    // What the doubled count does not cover: 300 expected with 100 mirrored now leaves 100 more.
    const int more = std::clamp(staticBodies - 2 * mirrored, 0, 1 << 16);
    for (int i = 0; i < more; ++i) shapes.push_back(&box);
    const int balls = std::min(shards_.capacity, 1024);
    for (int k = have; k < wanted; ++k) {
        shards_.spares.push_back(NewWorld());
        WarmBlocks(*shards_.spares.back(), 2 * mirrored + more + balls, shapes, 2);
        // Spare listeners match the spare worlds one for one, and OpenShard takes both from the
        // back.
        impl_->spareListeners.push_back(std::make_unique<Impl::Listener>());
    }
    MakeStepPool(wanted);
    Log::Info("PHYSICS", std::to_string(shards_.spares.size()) + " spare worlds ready for volleys of up to " +
                             std::to_string(dynamicBodies) + " balls");
}

// Sets only the target; PickShard opens the worlds. A count above 1 is made even: at a capacity of
// 100, 250 balls give 3 and then 4, while 80 stay at 1.
void PhysicsWorld::SpreadBalls(int dynamicBodies) {
    int worlds = (std::max(0, dynamicBodies) + shards_.capacity - 1) / shards_.capacity;
    if (worlds > 1) worlds += worlds & 1;
    shards_.spreadOver = std::clamp(worlds, 1, kMaxShards);
}

// A pool with enough workers is kept, so it never shrinks here. 4 worlds with 8 threads allowed
// need 3 workers.
void PhysicsWorld::MakeStepPool(int worlds) {
    // Threads for up to `worlds` worlds at once, the game's thread being one.
    const int workers = std::min(worlds, PhysicsThreads()) - 1;
    if (workers < 1 || (pool_ && pool_->workers() >= workers)) return;
    // The old pool goes first, so the two never exist together.
    pool_.reset();
    pool_ = std::make_unique<StepPool>(workers);
    Log::Info("PHYSICS", "stepping up to " + std::to_string(workers + 1) + " worlds at once");
}

// Adds a world at the end of the set, the first one being the main world. Listeners, worlds and
// the per-world counters share one index, so they must all grow together here.
void PhysicsWorld::OpenShard() {
    std::unique_ptr<b2World> w;
    std::unique_ptr<Impl::Listener> listener;
    const bool spare = !shards_.spares.empty();
    if (spare) {
        w = std::move(shards_.spares.back());
        shards_.spares.pop_back();
        listener = std::move(impl_->spareListeners.back());
        impl_->spareListeners.pop_back();
    } else {
        w = NewWorld();
        listener = std::make_unique<Impl::Listener>();
    }
    listener->world = w.get();
    w->SetContactListener(listener.get());
    w->SetContactFilter(exactFilter_ ? static_cast<b2ContactFilter*>(impl_.get()) : &impl_->bitFilter);
    // A shard follows the main world's sleep setting.
    if (!shards_.worlds.empty()) w->SetAllowSleeping(shards_.worlds[0]->GetAllowSleeping());
    impl_->listeners.push_back(std::move(listener));
    shards_.worlds.push_back(std::move(w));
    shards_.dynamicIn.push_back(0);
    shards_.movingIn.push_back(0);
    shards_.dynamicCategories.push_back(0);
    if (shards_.worlds.size() == 1) return;
    MakeStepPool(shards_.count());
    // Every static and kinematic body of the main world gets its mirror here.
    const int k = static_cast<int>(shards_.worlds.size()) - 1;
    b2World& shard = *shards_.worlds.back();
    for (auto& r : impl_->records) {
        if (r->shard != 0 || r->body->GetType() == b2_dynamicBody) continue;
        b2BodyDef def = CopyOf(r->body, reinterpret_cast<uintptr_t>(r.get()));
        r->mirrors.push_back(shard.CreateBody(&def));
        for (Collider2D* c : r->colliders)
            for (b2Fixture* f : c->fixtures_)
                if (!f->IsSensor()) {
                    // Sensors are left out, so they exist in the main world alone.
                    b2FixtureDef fd = FixtureDefOf(*f);
                    c->mirrorFixtures_.push_back(r->mirrors.back()->CreateFixture(&fd));
                }
    }
    // A spare was announced when it was made; a log line's text would come from the heap mid-volley.
    if (!spare) Log::Info("PHYSICS", "dynamic bodies spread over " + std::to_string(k + 1) + " worlds");
}

// Bodies in different worlds can never touch, so a layer may be spread only if its bodies collide
// neither with one another nor with a layer that holds dynamic bodies now. The answer can change
// whenever those counts or the layer rules do.
bool PhysicsWorld::KeepsApart(int layer) const {
    if (LayersCollide(layer, layer)) return false;
    for (int other = 0; other < 32; ++other)
        if (shards_.dynamicOnLayer[static_cast<size_t>(other)] > 0 && LayersCollide(layer, other)) return false;
    return true;
}

// Leaves the old layer's count before joining the new one, so a repeated call does not count the
// body twice. A dynamicLayer of -1 means not counted.
void PhysicsWorld::CountDynamic(BodyRecord* record, bool dynamic) {
    if (record->dynamicLayer >= 0) --shards_.dynamicOnLayer[static_cast<size_t>(record->dynamicLayer)];
    record->dynamicLayer = dynamic ? (record->object->layer() & 31) : -1;
    if (dynamic) ++shards_.dynamicOnLayer[static_cast<size_t>(record->dynamicLayer)];
}

// Brings back to the main world each body whose layer no longer keeps apart. It never moves one
// out to a shard.
void PhysicsWorld::GatherThoseThatMeet() {
    if (shards_.worlds.size() == 1) return;
    if (stepping_) {
        Log::Error("PHYSICS", "layers changed during a step; dynamic bodies stay where they are");
        return;
    }
    for (auto& r : impl_->records) {
        if (r->shard == 0 || KeepsApart(r->dynamicLayer)) continue;
        // Rehome leaves these counts alone and overwrites r->shard, so they are changed first.
        --shards_.dynamicIn[static_cast<size_t>(r->shard)];
        ++shards_.dynamicIn[0];
        Rehome(r.get(), 0);
        NoteCategories(r.get());
    }
}

// Only adds bits, so the set may still name categories whose bodies have left the world.
void PhysicsWorld::NoteCategories(BodyRecord* record) {
    if (record->body->GetType() != b2_dynamicBody) return;
    uint16_t& bits = shards_.dynamicCategories[static_cast<size_t>(record->shard)];
    for (const b2Fixture* f = record->body->GetFixtureList(); f; f = f->GetNext()) bits |= f->GetFilterData().categoryBits;
}

void PhysicsWorld::DynamicLayerChanged(BodyRecord* record) {
    if (record->dynamicLayer < 0 || record->dynamicLayer == (record->object->layer() & 31)) return;
    // Counted before gathering, because KeepsApart reads the counts: one body arriving on a layer
    // can mean that bodies of other layers now have to meet it.
    CountDynamic(record, true);
    GatherThoseThatMeet();
}

// Chooses a world for a dynamic body but does not count it in dynamicIn.
int PhysicsWorld::PickShard(int layer) {
    if (!KeepsApart(layer)) return 0;
    // Spread: the worlds a full volley needs open for its first balls.
    if (shards_.count() < shards_.spreadOver && !stepping_) {
        // One world per call until the target is met: with spreadOver at 4 and only the main world
        // open, three calls get worlds 1, 2 and 3, and the next looks for the least filled.
        OpenShard();
        return static_cast<int>(shards_.worlds.size()) - 1;
    }
    size_t best = 0;
    // On a tie the lower index wins: counts 5, 3, 3 pick world 1.
    for (size_t k = 1; k < shards_.dynamicIn.size(); ++k)
        if (shards_.dynamicIn[k] < shards_.dynamicIn[best]) best = k;
    // If the least filled world is full, all are. When no other can be opened it takes the body
    // anyway, so capacity is a target and not a hard limit.
    if (shards_.dynamicIn[best] >= shards_.capacity && shards_.worlds.size() < static_cast<size_t>(kMaxShards) && !stepping_) {
        OpenShard();
        return static_cast<int>(shards_.worlds.size()) - 1;
    }
    return static_cast<int>(best);
}

// Box2D cannot move a body between worlds, so the body is copied with its motion and fixtures and
// the old one destroyed.
void PhysicsWorld::Rehome(BodyRecord* record, int shard) {
    if (record->shard == shard) return;
    b2Body* old = record->body;
    b2BodyDef def = CopyOf(old, reinterpret_cast<uintptr_t>(record));
    b2Body* body = shards_.worlds[static_cast<size_t>(shard)]->CreateBody(&def);
    // The reference replaces the collider's own pointers, which would dangle once the old body is
    // gone. The old body must live until here, as each new fixture is cloned from its shape.
    for (Collider2D* c : record->colliders)
        for (b2Fixture*& f : c->fixtures_) {
            b2FixtureDef fd = FixtureDefOf(*f);
            f = body->CreateFixture(&fd);
        }
    // Its contacts go with it, without events, as when a collider leaves.
    old->GetWorld()->DestroyBody(old);
    record->body = body;
    record->shard = shard;
    NoteMoved(record);
}

// Gives one body a mirror in each shard open now; OpenShard does it for shards that come later. A
// record that already has mirrors is left alone.
void PhysicsWorld::MakeMirrors(BodyRecord* record) {
    if (record->shard != 0 || !record->mirrors.empty()) return;
    for (size_t k = 1; k < shards_.worlds.size(); ++k) {
        b2BodyDef def = CopyOf(record->body, reinterpret_cast<uintptr_t>(record));
        record->mirrors.push_back(shards_.worlds[k]->CreateBody(&def));
    }
    for (Collider2D* c : record->colliders) MirrorCollider(c);
}

// Mirror fixtures go first: destroying a body frees its fixtures and would leave mirrorFixtures_
// pointing at them.
void PhysicsWorld::DropMirrors(BodyRecord* record) {
    for (Collider2D* c : record->colliders) UnmirrorCollider(c);
    for (b2Body* m : record->mirrors) m->GetWorld()->DestroyBody(m);
    record->mirrors.clear();
}

void PhysicsWorld::MirrorCollider(Collider2D* c) {
    BodyRecord* record = c->record_;
    if (!record || record->mirrors.empty()) return;
    // Starting from none makes a repeated call harmless: one solid fixture with 3 mirrors ends up
    // with 3 copies, not 6.
    UnmirrorCollider(c);
    for (b2Body* mirror : record->mirrors)
        for (b2Fixture* f : c->fixtures_)
            if (!f->IsSensor()) {
                b2FixtureDef fd = FixtureDefOf(*f);
                c->mirrorFixtures_.push_back(mirror->CreateFixture(&fd));
            }
}

void PhysicsWorld::UnmirrorCollider(Collider2D* c) {
    for (b2Fixture* f : c->mirrorFixtures_) f->GetBody()->DestroyFixture(f);
    c->mirrorFixtures_.clear();
}

// Place, enabled state and type are set only where they differ, because these setters do work in
// Box2D's broad phase or on contacts even when nothing changes.
void PhysicsWorld::SyncMirrors(BodyRecord* record) {
    const b2Body* main = record->body;
    const bool kinematic = main->GetType() == b2_kinematicBody;
    for (b2Body* m : record->mirrors) {
        // Placed before it is enabled, so its shapes join the broad phase where they belong.
        if (m->GetPosition() != main->GetPosition() || m->GetAngle() != main->GetAngle())
            m->SetTransform(main->GetPosition(), main->GetAngle());
        if (m->IsEnabled() != main->IsEnabled()) m->SetEnabled(main->IsEnabled());
        // The type comes before the velocities, as Box2D ignores a velocity given to a static
        // body.
        if (m->GetType() != main->GetType()) m->SetType(main->GetType());
        if (kinematic) {
            // Same velocity, same integration: the mirror moves as the body does.
            m->SetLinearVelocity(main->GetLinearVelocity());
            m->SetAngularVelocity(main->GetAngularVelocity());
            // Comes last, because setting a velocity other than zero wakes the body.
            if (m->IsAwake() != main->IsAwake()) m->SetAwake(main->IsAwake());
        }
    }
}

}  // namespace bv
