#include "platform/physics/PhysicsWorld.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "platform/engine/Behaviour.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Runtime.h"
#include "platform/physics/BodyCopy.h"
#include "platform/physics/Collider2D.h"
#include "platform/physics/Rigidbody2D.h"

namespace bv {
namespace {

Collider2D* ColliderOf(const b2Fixture* f) {
    return reinterpret_cast<Collider2D*>(const_cast<b2Fixture*>(f)->GetUserData().pointer);
}

b2Vec2 ToB2(Vector2 v) { return {v.x, v.y}; }
Vector2 FromB2(b2Vec2 v) { return {v.x, v.y}; }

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

}  // namespace

// Calls a hook on every live behaviour of an object; stops if the object goes
// inactive halfway (a handler may return a pooled object).
struct PhysicsDispatch {
    template <class Fn>
    static void ToBehaviours(GameObject& go, Fn&& fn) {
        auto& comps = go.components();
        for (size_t i = 0; i < comps.size() && go.activeInHierarchy(); ++i)
            if (Behaviour* b = comps[i]->AsBehaviour(); b && b->isActiveAndEnabled()) fn(*b);
    }
    static void CollisionEnter(Behaviour& b, const Collision2D& c) { b.OnCollisionEnter2D(c); }
    static void CollisionExit(Behaviour& b, const Collision2D& c) { b.OnCollisionExit2D(c); }
    static void TriggerEnter(Behaviour& b, Collider2D& c) { b.OnTriggerEnter2D(c); }
    static void TriggerExit(Behaviour& b, Collider2D& c) { b.OnTriggerExit2D(c); }
};

namespace {

b2BodyDef CopyOf(const b2Body* b, uintptr_t userData) {
    b2BodyDef def = BodyDefOf(*b);
    def.userData.pointer = userData;
    return def;
}

// Box2D takes memory from the heap whenever a world holds more contacts than
// ever before (its block allocator) or its broad phase finds more pairs in
// one pass than ever before (its pair buffer), and never gives it back.
// Making `count` contacts and `count` x 7.5 pairs once, far from everything,
// leaves that much room, so a volley's frames allocate nothing when their
// contacts and pairs peak (a world's 64 fast balls in a dense pocket find a
// few thousand pairs a pass: each fattened box reaches ahead of its ball).
// For a new world, before it gets our listener and filter.
//
// The circles stand in small piles apart from each other: one pile of them
// all would list every pair (count squared over two), which costs
// milliseconds and a pair buffer of megabytes. Density 0 spares a mass
// update per added circle.
void ReserveContacts(b2World& world, int count) {
    constexpr int kPile = 16;     // circles on one spot: 120 pairs each pile
    constexpr float kGap = 0.5f;  // between piles: wider than two fattened circle boxes
    const int piles = (count + kPile - 1) / kPile;
    b2BodyDef def;
    def.position = {1.0e5f, 1.0e5f};
    b2Body* wall = world.CreateBody(&def);
    b2PolygonShape box;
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

}  // namespace

struct PhysicsWorld::Impl : b2ContactFilter {
    // Box2D's own filter (category and mask bits), used while every layer in
    // use has a bit; `this` (the exact matrix) takes over past 16 layers.
    b2ContactFilter bitFilter;
    PhysicsWorld* owner = nullptr;
    // One per world: events are queued only while that world steps.
    struct Listener : b2ContactListener {
        Impl* impl = nullptr;
        b2World* world = nullptr;
        void BeginContact(b2Contact* contact) override { impl->Queue(*world, contact, true); }
        void EndContact(b2Contact* contact) override { impl->Queue(*world, contact, false); }
    };
    std::vector<std::unique_ptr<Listener>> listeners;
    std::vector<std::unique_ptr<BodyRecord>> records;
    std::vector<BodyRecord*> movers;  // records of dynamic and kinematic bodies
    std::vector<BodyRecord*> mirrorsDue;  // mirrored bodies set since the last step
    std::unordered_map<uint64_t, BodyRecord*> byObject;
    std::vector<ContactEvent> contacts;
    std::vector<Collider2D*> triggers;
    std::vector<TriggerPair> pairs, currentPairs, previousPairs;
    int beginCount = 0;

    bool ShouldCollide(b2Fixture* fa, b2Fixture* fb) override {
        // Triggers get the runtime's own overlap pass, never Box2D contacts.
        if (fa->IsSensor() || fb->IsSensor()) return false;
        return owner->LayersCollide(ColliderOf(fa)->gameObject().layer(), ColliderOf(fb)->gameObject().layer());
    }

    void Queue(b2World& world, b2Contact* contact, bool begin) {
        // Box2D also ends contacts when the game removes a fixture between
        // steps; those carry no event (the collider is leaving).
        if (!world.IsLocked()) return;
        ContactEvent e{};
        e.a = ColliderOf(contact->GetFixtureA());
        e.b = ColliderOf(contact->GetFixtureB());
        e.begin = begin;
        b2WorldManifold wm;
        contact->GetWorldManifold(&wm);
        e.pointCount = contact->GetManifold()->pointCount;
        e.points[0] = wm.points[0];
        e.points[1] = wm.points[1];
        e.normal = wm.normal;
        e.velocityA = contact->GetFixtureA()->GetBody()->GetLinearVelocity();
        e.velocityB = contact->GetFixtureB()->GetBody()->GetLinearVelocity();
        contacts.push_back(e);
        if (begin) ++beginCount;
    }
};

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<Impl>()) {
    impl_->owner = this;
    impl_->contacts.reserve(1024);
    queryFound_.reserve(1024);
    matrix_.fill(0xFFFFFFFFu);
    OpenShard();
}

PhysicsWorld::~PhysicsWorld() {
    // Components may outlive the world (runtime reset order); cut their links.
    for (auto& r : impl_->records) {
        for (Collider2D* c : r->colliders) {
            c->record_ = nullptr;
            c->fixtures_.clear();
        }
        for (Collider2D* c : r->colliders) c->mirrorFixtures_.clear();
        if (r->rigidbody) r->rigidbody->record_ = nullptr;
    }
    for (auto& w : worlds_) {
        w->SetContactListener(nullptr);
        w->SetContactFilter(nullptr);
    }
}

int PhysicsWorld::bodyCount() const { return static_cast<int>(impl_->records.size()); }

void PhysicsWorld::OpenShard() {
    auto w = std::make_unique<b2World>(b2Vec2(0, 0));
    ReserveContacts(*w, kReservedContacts);
    auto listener = std::make_unique<Impl::Listener>();
    listener->impl = impl_.get();
    listener->world = w.get();
    w->SetContactListener(listener.get());
    w->SetContactFilter(exactFilter_ ? static_cast<b2ContactFilter*>(impl_.get()) : &impl_->bitFilter);
    if (!worlds_.empty()) w->SetAllowSleeping(worlds_[0]->GetAllowSleeping());
    impl_->listeners.push_back(std::move(listener));
    worlds_.push_back(std::move(w));
    dynamicIn_.push_back(0);
    dynamicCategories_.push_back(0);
    if (worlds_.size() == 1) return;
    // Every static and kinematic body of the main world gets its mirror here.
    const int k = static_cast<int>(worlds_.size()) - 1;
    b2World& shard = *worlds_.back();
    for (auto& r : impl_->records) {
        if (r->shard != 0 || r->body->GetType() == b2_dynamicBody) continue;
        b2BodyDef def = CopyOf(r->body, reinterpret_cast<uintptr_t>(r.get()));
        r->mirrors.push_back(shard.CreateBody(&def));
        for (Collider2D* c : r->colliders)
            for (b2Fixture* f : c->fixtures_)
                if (!f->IsSensor()) {
                    b2FixtureDef fd = FixtureDefOf(*f);
                    c->mirrorFixtures_.push_back(r->mirrors.back()->CreateFixture(&fd));
                }
    }
    Log::Info("PHYSICS", "dynamic bodies spread over " + std::to_string(k + 1) + " worlds");
}

bool PhysicsWorld::KeepsApart(int layer) const {
    if (LayersCollide(layer, layer)) return false;
    for (int other = 0; other < 32; ++other)
        if (dynamicOnLayer_[static_cast<size_t>(other)] > 0 && LayersCollide(layer, other)) return false;
    return true;
}

void PhysicsWorld::CountDynamic(BodyRecord* record, bool dynamic) {
    if (record->dynamicLayer >= 0) --dynamicOnLayer_[static_cast<size_t>(record->dynamicLayer)];
    record->dynamicLayer = dynamic ? (record->object->layer() & 31) : -1;
    if (dynamic) ++dynamicOnLayer_[static_cast<size_t>(record->dynamicLayer)];
}

void PhysicsWorld::GatherThoseThatMeet() {
    if (worlds_.size() == 1) return;
    if (stepping_) {
        Log::Error("PHYSICS", "layers changed during a step; dynamic bodies stay where they are");
        return;
    }
    for (auto& r : impl_->records) {
        if (r->shard == 0 || KeepsApart(r->dynamicLayer)) continue;
        --dynamicIn_[static_cast<size_t>(r->shard)];
        ++dynamicIn_[0];
        Rehome(r.get(), 0);
        NoteCategories(r.get());
    }
}

void PhysicsWorld::NoteCategories(BodyRecord* record) {
    if (record->body->GetType() != b2_dynamicBody) return;
    uint16_t& bits = dynamicCategories_[static_cast<size_t>(record->shard)];
    for (const b2Fixture* f = record->body->GetFixtureList(); f; f = f->GetNext()) bits |= f->GetFilterData().categoryBits;
}

void PhysicsWorld::DynamicLayerChanged(BodyRecord* record) {
    if (record->dynamicLayer < 0 || record->dynamicLayer == (record->object->layer() & 31)) return;
    CountDynamic(record, true);
    GatherThoseThatMeet();
}

int PhysicsWorld::PickShard(int layer) {
    if (!KeepsApart(layer)) return 0;
    size_t best = 0;
    for (size_t k = 1; k < dynamicIn_.size(); ++k)
        if (dynamicIn_[k] < dynamicIn_[best]) best = k;
    if (dynamicIn_[best] >= shardCapacity_ && worlds_.size() < static_cast<size_t>(kMaxShards) && !stepping_) {
        OpenShard();
        return static_cast<int>(worlds_.size()) - 1;
    }
    return static_cast<int>(best);
}

void PhysicsWorld::Rehome(BodyRecord* record, int shard) {
    if (record->shard == shard) return;
    b2Body* old = record->body;
    b2BodyDef def = CopyOf(old, reinterpret_cast<uintptr_t>(record));
    b2Body* body = worlds_[static_cast<size_t>(shard)]->CreateBody(&def);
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

void PhysicsWorld::MakeMirrors(BodyRecord* record) {
    if (record->shard != 0 || !record->mirrors.empty()) return;
    for (size_t k = 1; k < worlds_.size(); ++k) {
        b2BodyDef def = CopyOf(record->body, reinterpret_cast<uintptr_t>(record));
        record->mirrors.push_back(worlds_[k]->CreateBody(&def));
    }
    for (Collider2D* c : record->colliders) MirrorCollider(c);
}

void PhysicsWorld::DropMirrors(BodyRecord* record) {
    for (Collider2D* c : record->colliders) UnmirrorCollider(c);
    for (b2Body* m : record->mirrors) m->GetWorld()->DestroyBody(m);
    record->mirrors.clear();
}

void PhysicsWorld::MirrorCollider(Collider2D* c) {
    BodyRecord* record = c->record_;
    if (!record || record->mirrors.empty()) return;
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

void PhysicsWorld::SyncMirrors(BodyRecord* record) {
    const b2Body* main = record->body;
    const bool kinematic = main->GetType() == b2_kinematicBody;
    for (b2Body* m : record->mirrors) {
        // Placed before it is enabled, so its shapes join the broad phase where they belong.
        if (m->GetPosition() != main->GetPosition() || m->GetAngle() != main->GetAngle())
            m->SetTransform(main->GetPosition(), main->GetAngle());
        if (m->IsEnabled() != main->IsEnabled()) m->SetEnabled(main->IsEnabled());
        if (m->GetType() != main->GetType()) m->SetType(main->GetType());
        if (kinematic) {
            // Same velocity, same integration: the mirror moves as the body does.
            m->SetLinearVelocity(main->GetLinearVelocity());
            m->SetAngularVelocity(main->GetAngularVelocity());
            if (m->IsAwake() != main->IsAwake()) m->SetAwake(main->IsAwake());
        }
    }
}

void PhysicsWorld::SetLayerCollision(int a, int b, bool collide) {
    if (a < 0 || a > 31 || b < 0 || b > 31) {
        Log::Warning("PHYSICS", "layer numbers must be 0 to 31");
        return;
    }
    ++filterEpoch_;
    if (collide) {
        matrix_[a] |= 1u << b;
        matrix_[b] |= 1u << a;
    } else {
        matrix_[a] &= ~(1u << b);
        matrix_[b] &= ~(1u << a);
    }
    // Existing contacts must be filtered again.
    RefilterAll();
    GatherThoseThatMeet();
}

bool PhysicsWorld::LayersCollide(int a, int b) const { return (matrix_[a & 31] >> (b & 31)) & 1u; }

PhysicsWorld::LayerFilter PhysicsWorld::FilterOfAssigned(int layer, bool trigger) const {
    if (trigger) return {0, 0};
    if (exactFilter_) return {1, 0xFFFF};  // the exact filter decides
    LayerFilter f;
    f.category = layerBit_[static_cast<size_t>(layer & 31)];
    for (size_t other = 0; other < 32; ++other)
        if (layerBit_[other] && LayersCollide(layer, static_cast<int>(other))) f.mask |= layerBit_[other];
    return f;
}

PhysicsWorld::LayerFilter PhysicsWorld::FilterFor(int layer, bool trigger) {
    if (!trigger && !exactFilter_ && layerBit_[static_cast<size_t>(layer & 31)] == 0) {
        if (bitsUsed_ < 16) {
            layerBit_[static_cast<size_t>(layer & 31)] = static_cast<uint16_t>(1u << bitsUsed_++);
        } else {
            Log::Info("PHYSICS", "more than 16 layers in use: switching to the exact layer filter");
            exactFilter_ = true;
            for (auto& w : worlds_) w->SetContactFilter(impl_.get());
        }
        // Fixtures already in the world may meet the new layer.
        RefilterAll();
    }
    return FilterOfAssigned(layer, trigger);
}

void PhysicsWorld::RefilterAll() {
    // Mirrors included: their fixtures carry the same colliders.
    for (auto& w : worlds_)
    for (b2Body* body = w->GetBodyList(); body; body = body->GetNext())
        for (b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext()) {
            const LayerFilter want = FilterOfAssigned(ColliderOf(f)->gameObject().layer(), f->IsSensor());
            b2Filter filter = f->GetFilterData();
            if (filter.categoryBits == want.category && filter.maskBits == want.mask) {
                // Same bits; the exact filter still reads a matrix that may have changed.
                if (exactFilter_) f->Refilter();
                continue;
            }
            filter.categoryBits = want.category;
            filter.maskBits = want.mask;
            f->SetFilterData(filter);  // refilters the fixture's contacts too
        }
    std::fill(dynamicCategories_.begin(), dynamicCategories_.end(), uint16_t{0});
    for (auto& r : impl_->records) NoteCategories(r.get());
}

BodyRecord* PhysicsWorld::Acquire(GameObject& object) {
    auto it = impl_->byObject.find(object.id());
    if (it != impl_->byObject.end()) {
        ++it->second->owners;
        return it->second;
    }
    auto rec = std::make_unique<BodyRecord>();
    rec->world = this;
    rec->object = &object;
    rec->owners = 1;
    b2BodyDef def;
    Transform& t = object.transform();
    def.position = ToB2(t.position().xy());
    def.angle = t.rotationZ() * kDeg2Rad;
    def.type = b2_staticBody;
    def.enabled = false;
    def.userData.pointer = reinterpret_cast<uintptr_t>(rec.get());
    rec->body = worlds_[0]->CreateBody(&def);
    rec->syncedVersion = t.version();
    rec->movedAt = clock_;
    BodyRecord* raw = rec.get();
    impl_->byObject[object.id()] = raw;
    impl_->records.push_back(std::move(rec));
    MakeMirrors(raw);
    return raw;
}

void PhysicsWorld::Release(BodyRecord* record) {
    if (--record->owners > 0) return;
    if (stepping_) Log::Error("PHYSICS", "body released during a step: " + record->object->name());
    DropMirrors(record);
    if (record->mirrorsDue) std::erase(impl_->mirrorsDue, record);
    if (record->body->GetType() == b2_dynamicBody) --dynamicIn_[static_cast<size_t>(record->shard)];
    CountDynamic(record, false);
    record->body->GetWorld()->DestroyBody(record->body);
    SetMover(record, false);
    ++changes_;
    impl_->byObject.erase(record->object->id());
    std::erase_if(impl_->records, [record](const std::unique_ptr<BodyRecord>& r) { return r.get() == record; });
}

void PhysicsWorld::ApplyBodyType(BodyRecord* record) {
    Rigidbody2D* rb = record->rigidbody;
    b2BodyType type = b2_staticBody;
    if (rb && rb->isActiveAndEnabled()) {
        type = rb->type_ == BodyType::Dynamic ? b2_dynamicBody
               : rb->type_ == BodyType::Kinematic ? b2_kinematicBody : b2_staticBody;
    }
    const bool wasDynamic = record->body->GetType() == b2_dynamicBody;
    if (wasDynamic != (type == b2_dynamicBody) && stepping_) {
        Log::Error("PHYSICS", "body type changed during a step: " + record->object->name());
        return;
    }
    if (wasDynamic && type != b2_dynamicBody) {
        // Static and kinematic bodies live in the main world, mirrored in the others.
        --dynamicIn_[static_cast<size_t>(record->shard)];
        CountDynamic(record, false);
        Rehome(record, 0);
        record->body->SetType(type);
        MakeMirrors(record);
    } else if (!wasDynamic && type == b2_dynamicBody) {
        DropMirrors(record);
        // Dynamic first, so a shard opened for it gives it no mirror.
        record->body->SetType(type);
        const int layer = record->object->layer() & 31;
        const bool newLayer = dynamicOnLayer_[static_cast<size_t>(layer)] == 0;
        CountDynamic(record, true);
        const int shard = PickShard(layer);
        ++dynamicIn_[static_cast<size_t>(shard)];
        Rehome(record, shard);
        NoteCategories(record);
        // A layer new among the dynamic bodies may meet some that live apart.
        if (newLayer) GatherThoseThatMeet();
    } else if (record->body->GetType() != type) {
        record->body->SetType(type);
        SyncMirrors(record);
    }
    b2Body* body = record->body;
    SetMover(record, type != b2_staticBody);
    NoteMoved(record);
    if (rb) {
        body->SetFixedRotation(rb->fixedRotation_);
        body->SetBullet(rb->bullet_);
        body->SetGravityScale(rb->gravityScale_);
    }
}

void PhysicsWorld::SetMover(BodyRecord* record, bool moving) {
    auto& movers = impl_->movers;
    if (moving == (record->moverSlot >= 0)) return;
    if (moving) {
        record->moverSlot = static_cast<int>(movers.size());
        movers.push_back(record);
        return;
    }
    // Swap with the last and pop; the order of this list carries no meaning.
    BodyRecord* last = movers.back();
    movers[static_cast<size_t>(record->moverSlot)] = last;
    last->moverSlot = record->moverSlot;
    movers.pop_back();
    record->moverSlot = -1;
}

void PhysicsWorld::PartLive(BodyRecord* record, bool live) {
    NoteMoved(record);
    record->liveParts += live ? 1 : -1;
    const bool enable = record->liveParts > 0;
    if (record->body->IsEnabled() == enable) return;
    if (enable) {
        // Place the body where its object is now before it joins the world.
        Transform& t = record->object->transform();
        record->body->SetTransform(ToB2(t.position().xy()), t.rotationZ() * kDeg2Rad);
        record->syncedVersion = t.version();
    }
    record->body->SetEnabled(enable);
    SyncMirrors(record);
}

void PhysicsWorld::AddTrigger(Collider2D* c) {
    if (std::find(impl_->triggers.begin(), impl_->triggers.end(), c) == impl_->triggers.end())
        impl_->triggers.push_back(c);
}

void PhysicsWorld::ForgetCollider(Collider2D* c) {
    std::erase(impl_->triggers, c);
    std::erase_if(impl_->pairs, [c](const TriggerPair& p) { return p.trigger == c || p.other == c; });
    for (auto& e : impl_->contacts)
        if (e.a == c || e.b == c) e.a = e.b = nullptr;
}

void PhysicsWorld::Step(float dt) {
    ++clock_;
    SyncBodiesFromTransforms();
    impl_->contacts.clear();
    impl_->beginCount = 0;
    stepping_ = true;
    for (auto& w : worlds_) w->Step(dt, 8, 3);
    stepping_ = false;
    lastStepContacts_ = impl_->beginCount;
    SyncTransformsFromBodies();
    DispatchContacts();
    RunTriggerPass();
}

void PhysicsWorld::SyncBodiesFromTransforms() {
    for (auto& r : impl_->records) {
        // Enabled exactly while it has live parts (PartLive); the record says
        // so without a visit to the Box2D body.
        if (r->liveParts <= 0) continue;
        Transform& t = r->object->transform();
        if (t.version() == r->syncedVersion) continue;
        r->body->SetTransform(ToB2(t.position().xy()), t.rotationZ() * kDeg2Rad);
        r->syncedVersion = t.version();
        NoteMoved(r.get());
        if (!r->mirrors.empty()) SyncMirrors(r.get());
    }
    // Bodies the game set through their Rigidbody2D since the last step.
    for (BodyRecord* r : impl_->mirrorsDue) {
        r->mirrorsDue = false;
        SyncMirrors(r);
    }
    impl_->mirrorsDue.clear();
}

void PhysicsWorld::BodyChanged(BodyRecord* record) {
    if (record->mirrors.empty() || record->mirrorsDue) return;
    record->mirrorsDue = true;
    impl_->mirrorsDue.push_back(record);
}

void PhysicsWorld::SyncTransformsFromBodies() {
    // Only dynamic and kinematic bodies can have moved: walk just those.
    movingBodies_ = 0;
    for (BodyRecord* r : impl_->movers) {
        b2Body* body = r->body;
        if (!body->IsEnabled() || !body->IsAwake()) continue;
        ++movingBodies_;
        Transform& t = r->object->transform();
        t.SetFromPhysics(FromB2(body->GetPosition()), body->GetAngle() * kRad2Deg);
        r->syncedVersion = t.version();
        r->movedAt = clock_;
        // A kinematic body's mirrors are not moved quite alike by each world's
        // continuous pass: they take its place after every step.
        if (!r->mirrors.empty()) SyncMirrors(r);
    }
    changes_ += static_cast<uint64_t>(movingBodies_);
}

void PhysicsWorld::DispatchContacts() {
    // Index loop: handlers never add events, but may deactivate colliders,
    // which clears their entries in place.
    for (size_t i = 0; i < impl_->contacts.size(); ++i) {
        const ContactEvent e = impl_->contacts[i];
        if (!e.a || !e.b || !e.a->inWorld() || !e.b->inWorld()) continue;
        Collision2D forA, forB;
        forA.collider = e.b;
        forA.otherCollider = e.a;
        forA.gameObject = &e.b->gameObject();
        forA.rigidbody = e.b->attachedRigidbody();
        forA.relativeVelocity = FromB2(e.velocityB - e.velocityA);
        forB.collider = e.a;
        forB.otherCollider = e.b;
        forB.gameObject = &e.a->gameObject();
        forB.rigidbody = e.a->attachedRigidbody();
        forB.relativeVelocity = FromB2(e.velocityA - e.velocityB);
        forA.contactCount = forB.contactCount = e.pointCount;
        for (int k = 0; k < e.pointCount && k < 2; ++k) {
            forA.contacts[k] = {FromB2(e.points[k]), FromB2(-e.normal)};
            forB.contacts[k] = {FromB2(e.points[k]), FromB2(e.normal)};
        }
        GameObject& goA = e.a->gameObject();
        GameObject& goB = e.b->gameObject();
        if (e.begin) {
            PhysicsDispatch::ToBehaviours(goA, [&](Behaviour& b) { PhysicsDispatch::CollisionEnter(b, forA); });
            if (e.b->inWorld())
                PhysicsDispatch::ToBehaviours(goB, [&](Behaviour& b) { PhysicsDispatch::CollisionEnter(b, forB); });
        } else {
            PhysicsDispatch::ToBehaviours(goA, [&](Behaviour& b) { PhysicsDispatch::CollisionExit(b, forA); });
            if (e.b->inWorld())
                PhysicsDispatch::ToBehaviours(goB, [&](Behaviour& b) { PhysicsDispatch::CollisionExit(b, forB); });
        }
    }
    impl_->contacts.clear();
}

namespace {

struct TriggerQuery : b2QueryCallback {
    const PhysicsWorld* world;
    Collider2D* trigger;
    b2Fixture* fixture;
    std::vector<TriggerPair>* out;
    // When both bodies stood still since `stillSince`, the pair overlaps
    // exactly when it did at that pass (`known`, sorted): no shape test.
    uint64_t stillSince = 0;  // 0: test every pair
    const std::vector<TriggerPair>* known = nullptr;
    uint64_t kept = 0;
    uint16_t meets = 0xFFFF;  // category bits of the layers the trigger meets
    bool ReportFixture(b2Fixture* f) override {
        // The layer check first, from the fixture itself: a big trigger's box
        // holds hundreds of balls it does not meet.
        if (!(f->GetFilterData().categoryBits & meets)) return true;
        if (f->GetBody() == fixture->GetBody() || f->IsSensor() || IsMirrorBody(f->GetBody())) return true;
        Collider2D* other = ColliderOf(f);
        if (!other->isActiveAndEnabled()) return true;
        if (!world->LayersCollide(trigger->gameObject().layer(), other->gameObject().layer())) return true;
        if (stillSince != 0 && RecordOfBody(f->GetBody())->movedAt < stillSince) {
            ++kept;
            if (std::binary_search(known->begin(), known->end(), TriggerPair{trigger, other}))
                out->push_back({trigger, other});
            return true;
        }
        for (int child = 0; child < f->GetShape()->GetChildCount(); ++child) {
            if (b2TestOverlap(fixture->GetShape(), 0, f->GetShape(), child, fixture->GetBody()->GetTransform(),
                              f->GetBody()->GetTransform())) {
                out->push_back({trigger, other});
                break;
            }
        }
        return true;
    }
};

}  // namespace

void PhysicsWorld::RunTriggerPass() {
    const bool sameMatrix = passEpoch_ == filterEpoch_;
    // Nothing moved, joined, left or changed layer, and the matrix is the
    // same: the overlaps are those of the last pass, so no event is due.
    if (changes_ == 0 && sameMatrix) {
        ++skippedPasses_;
        return;
    }
    auto& current = impl_->currentPairs;
    current.clear();
    for (Collider2D* t : impl_->triggers) {
        if (!t->inWorld()) continue;
        const bool triggerStill = sameMatrix && t->record_->movedAt < lastPass_;
        // As if it were solid: the layers it meets, as Box2D category bits.
        const uint16_t meets = FilterOfAssigned(t->gameObject().layer(), false).mask;
        for (b2Fixture* f : t->fixtures_) {
            b2AABB box;
            f->GetShape()->ComputeAABB(&box, f->GetBody()->GetTransform(), 0);
            TriggerQuery q;
            q.world = this;
            q.trigger = t;
            q.fixture = f;
            q.out = &current;
            q.stillSince = triggerStill ? lastPass_ : 0;
            q.known = &impl_->pairs;
            q.meets = meets;
            for (size_t k = 0; k < worlds_.size(); ++k)
                if (k == 0 || (dynamicCategories_[k] & meets)) worlds_[k]->QueryAABB(&q, box);
            keptVerdicts_ += q.kept;
        }
    }
    std::sort(current.begin(), current.end());
    current.erase(std::unique(current.begin(), current.end()), current.end());
    // What the handlers below change counts towards the next pass.
    lastPass_ = clock_;
    passEpoch_ = filterEpoch_;
    changes_ = 0;

    // Settle the new set first: handlers may deactivate colliders, which
    // edits `pairs`. The three buffers keep their capacity from step to step.
    std::swap(impl_->pairs, impl_->previousPairs);
    impl_->pairs.assign(current.begin(), current.end());
    const std::vector<TriggerPair>& previous = impl_->previousPairs;
    auto live = [](const TriggerPair& p) { return p.trigger->inWorld() && p.other->inWorld(); };
    size_t i = 0, j = 0;
    while (i < current.size() || j < previous.size()) {
        if (j == previous.size() || (i < current.size() && current[i] < previous[j])) {
            TriggerPair p = current[i++];
            if (!live(p)) continue;
            PhysicsDispatch::ToBehaviours(p.trigger->gameObject(),
                                          [&](Behaviour& b) { PhysicsDispatch::TriggerEnter(b, *p.other); });
            if (live(p))
                PhysicsDispatch::ToBehaviours(p.other->gameObject(),
                                              [&](Behaviour& b) { PhysicsDispatch::TriggerEnter(b, *p.trigger); });
        } else if (i == current.size() || previous[j] < current[i]) {
            TriggerPair p = previous[j++];
            if (!live(p)) continue;
            PhysicsDispatch::ToBehaviours(p.trigger->gameObject(),
                                          [&](Behaviour& b) { PhysicsDispatch::TriggerExit(b, *p.other); });
            if (live(p))
                PhysicsDispatch::ToBehaviours(p.other->gameObject(),
                                              [&](Behaviour& b) { PhysicsDispatch::TriggerExit(b, *p.trigger); });
        } else {
            ++i;
            ++j;
        }
    }
}

}  // namespace bv
