/*
 * Keeps a collider's Box2D fixtures in step with its component. RuntimeAttach fills a fixture
 * definition and hands a FixtureSink to the subclass's BuildShapes, which adds one fixture per
 * shape to the body of the record. Setters that change the shape or its sensor role go through
 * Rebuild, a detach followed by an attach, while layer and material changes edit the live fixtures
 * and their mirrors in place. The record is acquired at the first attach and kept through detaches
 * until the destructor releases it.
 */
#include "platform/physics/Collider2D.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>

#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Runtime.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody2D.h"

namespace bv {
namespace {

// Every shape of one collider gets the same definition, with only the shape pointer changed.
// CreateFixture clones the shape, so BuildShapes may pass a local that dies right after Add.
class FixtureSink final : public ShapeSink {
public:
    FixtureSink(b2Body* body, b2FixtureDef def, std::vector<b2Fixture*>& out) : body_(body), def_(def), out_(out) {}
    void Add(const b2Shape& shape) override {
        def_.shape = &shape;
        out_.push_back(body_->CreateFixture(&def_));
    }

private:
    b2Body* body_;
    b2FixtureDef def_;
    std::vector<b2Fixture*>& out_;
};

}  // namespace

// A collider destroyed while in the world still has fixtures to take out; one detached earlier
// only gives up its place on the record. Release comes last, because the lines before it still use
// the record.
Collider2D::~Collider2D() {
    if (!record_) return;
    PhysicsWorld* world = record_->world;
    if (!fixtures_.empty()) {
        world->UnmirrorCollider(this);
        for (b2Fixture* f : fixtures_) record_->body->DestroyFixture(f);
        fixtures_.clear();
        world->ForgetCollider(this);
    }
    std::erase(record_->colliders, this);
    world->Release(record_);
}

void Collider2D::RuntimeAttach() {
    static_assert(kMirrorRoom == ShardSet::kMax - 1, "a collider's mirror room is one fixture per other shard");
    PhysicsWorld& world = Runtime::Get().physics();
    if (!record_) {
        record_ = world.Acquire(gameObject());
        record_->colliders.push_back(this);
    }
    // Box2D cannot create fixtures while a world steps. The collider keeps its record but has no
    // fixtures, so inWorld() stays false until a later attach.
    if (world.locked()) {
        Log::Error("PHYSICS", "collider joined during a physics step: " + gameObject().name());
        return;
    }
    b2FixtureDef def;
    def.friction = material_.friction;
    def.restitution = material_.bounciness;
    def.restitutionThreshold = 0;  // slow balls must still bounce
    def.density = 1;
    // Box2D makes no contact with a sensor, and the runtime's overlap pass
    // never counts one as the other side: a query-only shape is a sensor that
    // is not on the trigger list.
    def.isSensor = isTrigger_ || queryOnly_;
    def.userData.pointer = reinterpret_cast<uintptr_t>(this);
    const PhysicsWorld::LayerFilter filter = world.FilterFor(gameObject().layer(), def.isSensor);
    def.filter.categoryBits = filter.category;
    def.filter.maskBits = filter.mask;
    // The sign of the scale is dropped: scale -2 gives the same shape as 2, and the offset is not
    // mirrored either.
    Vector3 s = transform().lossyScale();
    FixtureSink sink(record_->body, def, fixtures_);
    BuildShapes({std::fabs(s.x), std::fabs(s.y)}, sink);
    // MirrorCollider and NoteCategories read the fixtures just built, so they must follow
    // BuildShapes.
    record_->world->MirrorCollider(this);
    record_->world->NoteCategories(record_);
    record_->world->PartLive(record_, true);
    if (isTrigger_ && !queryOnly_) record_->world->AddTrigger(this);
    record_->world->NoteMoved(record_);
}

void Collider2D::RuntimeDetach() {
    if (!record_) return;
    record_->world->UnmirrorCollider(this);
    for (b2Fixture* f : fixtures_) record_->body->DestroyFixture(f);
    fixtures_.clear();
    record_->world->ForgetCollider(this);
    record_->world->PartLive(record_, false);
    record_->world->NoteMoved(record_);
}

// Refilters the live fixtures instead of rebuilding them. The mirrors need the same bits, or
// bodies in other shards would go on colliding by the old layer.
void Collider2D::RuntimeLayerChanged() {
    if (!record_ || fixtures_.empty()) return;
    record_->world->NoteMoved(record_);
    const PhysicsWorld::LayerFilter want = record_->world->FilterFor(gameObject().layer(), isTrigger_ || queryOnly_);
    for (auto* list : {&fixtures_, &mirrorFixtures_})
        for (b2Fixture* f : *list) {
            b2Filter filter = f->GetFilterData();
            filter.categoryBits = want.category;
            filter.maskBits = want.mask;
            f->SetFilterData(filter);  // also refilters its existing contacts
        }
    record_->world->NoteCategories(record_);
}

// An inactive collider needs nothing, since its next attach reads the current values. An active
// one gets new fixtures, and the contacts of the old ones are lost.
void Collider2D::Rebuild() {
    if (!isActiveAndEnabled()) return;
    RuntimeDetach();
    RuntimeAttach();
}

void Collider2D::SetTrigger(bool on) {
    if (isTrigger_ == on) return;
    isTrigger_ = on;
    Rebuild();
}

void Collider2D::SetQueryOnly(bool on) {
    if (queryOnly_ == on) return;
    queryOnly_ = on;
    Rebuild();
}

void Collider2D::SetOffset(Vector2 o) {
    offset_ = o;
    Rebuild();
}

void Collider2D::SetSharedMaterial(PhysicsMaterial2D m) {
    material_ = m;
    // Box2D mixes friction and restitution when it creates a contact, so contacts that already
    // exist keep the old values.
    for (auto* list : {&fixtures_, &mirrorFixtures_})
        for (b2Fixture* f : *list) {
            f->SetFriction(m.friction);
            f->SetRestitution(m.bounciness);
        }
}

Rigidbody2D* Collider2D::attachedRigidbody() const {
    return record_ && record_->rigidbody && record_->rigidbody->isActiveAndEnabled() ? record_->rigidbody : nullptr;
}

bool Collider2D::GetBounds(Vector2& min, Vector2& max) const {
    if (fixtures_.empty()) return false;
    b2AABB total;
    total.lowerBound.SetZero();
    total.upperBound.SetZero();
    bool first = true;
    for (b2Fixture* f : fixtures_) {
        for (int child = 0; child < f->GetShape()->GetChildCount(); ++child) {
            b2AABB box;
            f->GetShape()->ComputeAABB(&box, f->GetBody()->GetTransform(), child);
            // The first box replaces the zero one; combined with it, the bounds of a collider at
            // (5, 5) would stretch back to the origin.
            if (first) total = box; else total.Combine(box);
            first = false;
        }
    }
    min = {total.lowerBound.x, total.lowerBound.y};
    max = {total.upperBound.x, total.upperBound.y};
    return true;
}

void CircleCollider2D::SetRadius(float r) {
    radius_ = r;
    Rebuild();
}

void CircleCollider2D::BuildShapes(Vector2 scale, ShapeSink& out) const {
    b2CircleShape c;
    // A circle cannot become an ellipse, so the larger axis wins: radius 0.5 under scale (2, 1)
    // gives 1.
    c.m_radius = radius_ * std::max(scale.x, scale.y);
    c.m_p = {offset().x * scale.x, offset().y * scale.y};
    out.Add(c);
}

void BoxCollider2D::SetSize(Vector2 s) {
    size_ = s;
    Rebuild();
}

void BoxCollider2D::BuildShapes(Vector2 scale, ShapeSink& out) const {
    const float hx = size_.x * scale.x * 0.5f, hy = size_.y * scale.y * 0.5f;
    // These are half sizes: size 1 under scale 2 gives 1. A box too thin adds no shape, so the
    // collider can be active and yet not in the world.
    if (hx <= b2_linearSlop || hy <= b2_linearSlop) {
        Log::Warning("PHYSICS", "box collider too small on " + gameObject().name());
        return;
    }
    b2PolygonShape box;
    box.SetAsBox(hx, hy, {offset().x * scale.x, offset().y * scale.y}, 0);
    out.Add(box);
}

void PolygonCollider2D::SetPoints(std::vector<Vector2> points) {
    points_ = std::move(points);
    Rebuild();
}

void PolygonCollider2D::BuildShapes(Vector2 scale, ShapeSink& out) const {
    if (points_.size() < 3 || points_.size() > b2_maxPolygonVertices) {
        Log::Warning("PHYSICS", "polygon collider needs 3 to 8 points on " + gameObject().name());
        return;
    }
    b2Vec2 pts[b2_maxPolygonVertices];
    for (size_t i = 0; i < points_.size(); ++i)
        pts[i] = {(points_[i].x + offset().x) * scale.x, (points_[i].y + offset().y) * scale.y};
    // Box2D quietly swaps a degenerate polygon for a unit box; refuse it here.
    float twiceArea = 0;
    // Shoelace sum, twice the signed area: (0,0), (1,0), (0,1) gives 1. The sign follows the
    // winding, so the test below takes the absolute value and accepts either direction.
    for (size_t i = 0; i < points_.size(); ++i) {
        const b2Vec2& a = pts[i];
        const b2Vec2& b = pts[(i + 1) % points_.size()];
        twiceArea += a.x * b.y - a.y * b.x;
    }
    if (std::fabs(twiceArea) < 4 * b2_linearSlop * b2_linearSlop) {
        Log::Warning("PHYSICS", "degenerate polygon collider on " + gameObject().name());
        return;
    }
    b2PolygonShape poly;
    // Set builds the convex hull, so a concave outline loses its dents.
    poly.Set(pts, static_cast<int32>(points_.size()));
    out.Add(poly);
}

void EdgeCollider2D::SetPoints(std::vector<Vector2> points) {
    points_ = std::move(points);
    Rebuild();
}

void EdgeCollider2D::BuildShapes(Vector2 scale, ShapeSink& out) const {
    if (points_.size() < 2) {
        Log::Warning("PHYSICS", "edge collider needs two points on " + gameObject().name());
        return;
    }
    // One two-sided edge per pair of neighbours: 4 points make 3 fixtures. The chain stays open
    // unless the last point repeats the first.
    for (size_t i = 0; i + 1 < points_.size(); ++i) {
        b2EdgeShape e;
        e.SetTwoSided({(points_[i].x + offset().x) * scale.x, (points_[i].y + offset().y) * scale.y},
                      {(points_[i + 1].x + offset().x) * scale.x, (points_[i + 1].y + offset().y) * scale.y});
        out.Add(e);
    }
}

}  // namespace bv
