#include "platform/physics/PhysicsWorld.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "platform/engine/Behaviour.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Runtime.h"
#include "platform/physics/BodyCopy.h"
#include "platform/physics/Box2DTimer.h"
#include "platform/physics/Collider2D.h"
#include "platform/physics/PhysicsWorldImpl.h"
#include "platform/physics/Rigidbody2D.h"
#include "platform/physics/StepPool.h"

namespace bv {

using namespace physics_detail;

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

// Records come from a spare list, refilled a block at a time, and go back to
// it: a body made in play (a ball launched for the first time) takes nothing
// from the heap. A spare keeps the room its lists had.
constexpr int kFirstSpares = 1024, kSpareBlock = 256;

void RefillSpares(std::vector<std::unique_ptr<BodyRecord>>& spares, int count) {
    for (int i = 0; i < count; ++i) {
        auto r = std::make_unique<BodyRecord>();
        r->colliders.reserve(2);
        r->mirrors.reserve(ShardSet::kMax - 1);
        spares.push_back(std::move(r));
    }
}

void Recycle(BodyRecord& r) {
    r.world = nullptr;
    r.body = nullptr;
    r.object = nullptr;
    r.rigidbody = nullptr;
    r.colliders.clear();
    r.owners = r.liveParts = 0;
    r.syncedVersion = 0;
    r.movedAt = 0;
    r.moverSlot = -1;
    r.shard = 0;
    r.mirrorsDue = false;
    r.dynamicLayer = -1;
    r.mirrors.clear();
}

}  // namespace

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<Impl>()) {
    impl_->owner = this;
    impl_->contacts.reserve(1024);
    // A level's bodies (a full board, its pools, a big volley) without regrowing these.
    impl_->records.reserve(2048);
    impl_->movers.reserve(2048);
    impl_->spareRecords.reserve(4096);
    RefillSpares(impl_->spareRecords, kFirstSpares);
    queryFound_.reserve(1024);
    matrix_.fill(0xFFFFFFFFu);
    // Opening a shard mid-volley only moves pointers into these.
    shards_.worlds.reserve(ShardSet::kMax);
    shards_.dynamicIn.reserve(ShardSet::kMax);
    shards_.movingIn.reserve(ShardSet::kMax);
    shards_.dynamicCategories.reserve(ShardSet::kMax);
    impl_->listeners.reserve(ShardSet::kMax);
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
    for (auto& w : shards_.worlds) {
        w->SetContactListener(nullptr);
        w->SetContactFilter(nullptr);
    }
}

int PhysicsWorld::bodyCount() const { return static_cast<int>(impl_->records.size()); }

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
            for (auto& w : shards_.worlds) w->SetContactFilter(impl_.get());
        }
        // Fixtures already in the world may meet the new layer.
        RefilterAll();
    }
    return FilterOfAssigned(layer, trigger);
}

void PhysicsWorld::RefilterAll() {
    // Mirrors included: their fixtures carry the same colliders.
    for (auto& w : shards_.worlds)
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
    std::fill(shards_.dynamicCategories.begin(), shards_.dynamicCategories.end(), uint16_t{0});
    for (auto& r : impl_->records) NoteCategories(r.get());
}

BodyRecord* PhysicsWorld::RecordOf(GameObject& object) const {
    // The record the object's other physics components already share, if any:
    // an object has a handful of components, so no map is kept.
    for (const auto& comp : object.components()) {
        if (const auto* c = dynamic_cast<const Collider2D*>(comp.get()); c && c->record_ && c->record_->world == this)
            return c->record_;
        if (const auto* rb = dynamic_cast<const Rigidbody2D*>(comp.get()); rb && rb->record_ && rb->record_->world == this)
            return rb->record_;
    }
    return nullptr;
}

BodyRecord* PhysicsWorld::Acquire(GameObject& object) {
    if (BodyRecord* shared = RecordOf(object)) {
        ++shared->owners;
        return shared;
    }
    if (impl_->spareRecords.empty()) RefillSpares(impl_->spareRecords, kSpareBlock);
    std::unique_ptr<BodyRecord> rec = std::move(impl_->spareRecords.back());
    impl_->spareRecords.pop_back();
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
    rec->body = shards_.worlds[0]->CreateBody(&def);
    rec->syncedVersion = t.version();
    rec->movedAt = clock_;
    BodyRecord* raw = rec.get();
    impl_->records.push_back(std::move(rec));
    MakeMirrors(raw);
    return raw;
}

void PhysicsWorld::Release(BodyRecord* record) {
    if (--record->owners > 0) return;
    if (stepping_) Log::Error("PHYSICS", "body released during a step: " + record->object->name());
    DropMirrors(record);
    if (record->mirrorsDue) std::erase(impl_->mirrorsDue, record);
    if (record->body->GetType() == b2_dynamicBody) --shards_.dynamicIn[static_cast<size_t>(record->shard)];
    CountDynamic(record, false);
    record->body->GetWorld()->DestroyBody(record->body);
    SetMover(record, false);
    ++changes_;
    auto& records = impl_->records;
    auto it = std::find_if(records.begin(), records.end(),
                           [record](const std::unique_ptr<BodyRecord>& r) { return r.get() == record; });
    if (it == records.end()) return;
    std::unique_ptr<BodyRecord> spare = std::move(*it);
    records.erase(it);
    Recycle(*spare);
    impl_->spareRecords.push_back(std::move(spare));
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
        --shards_.dynamicIn[static_cast<size_t>(record->shard)];
        CountDynamic(record, false);
        Rehome(record, 0);
        record->body->SetType(type);
        MakeMirrors(record);
    } else if (!wasDynamic && type == b2_dynamicBody) {
        DropMirrors(record);
        // Dynamic first, so a shard opened for it gives it no mirror.
        record->body->SetType(type);
        const int layer = record->object->layer() & 31;
        const bool newLayer = shards_.dynamicOnLayer[static_cast<size_t>(layer)] == 0;
        CountDynamic(record, true);
        const int shard = PickShard(layer);
        ++shards_.dynamicIn[static_cast<size_t>(shard)];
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

void PhysicsWorld::ReserveTriggers(size_t triggers, size_t pairs) {
    const size_t had = impl_->triggers.capacity();
    impl_->triggers.reserve(triggers);
    for (auto* list : {&impl_->pairs, &impl_->currentPairs, &impl_->previousPairs}) list->reserve(pairs);
    if (triggers <= had) return;
    // Bodies, fixtures and shapes come from Box2D's block allocator, which
    // grows a block at a time: have it hold as many as the triggers ahead.
    b2PolygonShape box;
    box.SetAsBox(0.5f, 0.5f);
    const int more = static_cast<int>(std::min<size_t>(triggers - had, 1u << 16));
    WarmBlocks(world(), more, {&box}, more);
}

size_t PhysicsWorld::triggerCapacity() const { return impl_->triggers.capacity(); }
size_t PhysicsWorld::pairCapacity() const {
    return std::min({impl_->pairs.capacity(), impl_->currentPairs.capacity(), impl_->previousPairs.capacity()});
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
    if (Box2DProfileOn()) {
        // By the wall clock: worlds that step at once count once.
        const auto t0 = std::chrono::steady_clock::now();
        StepWorlds(dt);
        box2dMs_ += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    } else {
        StepWorlds(dt);
    }
    stepping_ = false;
    // Each world's events, in world order: the order one thread stepping
    // them in turn would have queued them.
    for (auto& l : impl_->listeners) {
        impl_->contacts.insert(impl_->contacts.end(), l->events.begin(), l->events.end());
        impl_->beginCount += l->begins;
        l->events.clear();
        l->begins = 0;
    }
    lastStepContacts_ = impl_->beginCount;
    SyncTransformsFromBodies();
    DispatchContacts();
    RunTriggerPass();
}

void PhysicsWorld::StepWorlds(float dt) {
    // A world where nothing moved in the last step steps in next to no time
    // (its bodies sleep or stand): threads pay only when two or more have
    // balls in flight. A ball set moving since then counts from its first
    // step; until then its world steps here, which plays the same.
    int busy = 0;
    for (int n : shards_.movingIn) busy += n > 0;
    if (!pool_ || busy < 2) {
        for (auto& w : shards_.worlds) w->Step(dt, 8, 3);
        return;
    }
    auto step = [this, dt](int k) { shards_.worlds[static_cast<size_t>(k)]->Step(dt, 8, 3); };
    pool_->Run(shards_.count(), step);
}

int PhysicsWorld::stepThreads() const { return pool_ ? pool_->workers() + 1 : 1; }

uint64_t PhysicsWorld::stepsOnWorkers() const { return pool_ ? pool_->tasksOnWorkers() : 0; }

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
    std::fill(shards_.movingIn.begin(), shards_.movingIn.end(), 0);
    for (BodyRecord* r : impl_->movers) {
        b2Body* body = r->body;
        if (!body->IsEnabled() || !body->IsAwake()) continue;
        ++movingBodies_;
        ++shards_.movingIn[static_cast<size_t>(r->shard)];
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
            for (size_t k = 0; k < shards_.worlds.size(); ++k)
                if (k == 0 || (shards_.dynamicCategories[k] & meets)) shards_.worlds[k]->QueryAABB(&q, box);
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
