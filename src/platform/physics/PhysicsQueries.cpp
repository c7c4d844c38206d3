// Ray casts, box casts and overlap queries over the runtime's Box2D world.
#include <box2d/box2d.h>
#include <box2d/b2_distance.h>

#include <algorithm>
#include <cmath>

#include "platform/engine/GameObject.h"
#include "platform/engine/Runtime.h"
#include "platform/physics/BodyCopy.h"
#include "platform/physics/Collider2D.h"
#include "platform/physics/PhysicsWorld.h"

namespace bv {
namespace {

// Reads back the pointer that RuntimeAttach stored in the fixture's user data.
Collider2D* ColliderOf(const b2Fixture* f) {
    return reinterpret_cast<Collider2D*>(const_cast<b2Fixture*>(f)->GetUserData().pointer);
}

bool Accept(const b2Fixture* f, uint32_t mask, bool hitTriggers) {
    // A shard's copy of a main-world body: the main world answers for it.
    if (IsMirrorBody(const_cast<b2Fixture*>(f)->GetBody())) return false;
    const Collider2D* c = ColliderOf(f);
    // A query-only collider is a sensor too, yet it passes here even when triggers are not wanted.
    if (f->IsSensor() && !hitTriggers && !c->queryOnly()) return false;
    // Bit n of the mask stands for layer n: mask 5 accepts layers 0 and 2.
    return c->isActiveAndEnabled() && ((mask >> (c->gameObject().layer() & 31)) & 1u);
}

// The caller sets mask and hitTriggers once and clears hit before each world's cast.
struct ClosestRay : b2RayCastCallback {
    uint32_t mask;
    bool hitTriggers;
    RaycastHit2D hit;
    float ReportFixture(b2Fixture* f, const b2Vec2& point, const b2Vec2& normal, float fraction) override {
        // Returning -1 skips the fixture; returning the fraction clips the ray.
        if (!Accept(f, mask, hitTriggers)) return -1;
        // No comparison is needed: the ray was clipped at the last accepted fraction, so a new
        // report is no farther away.
        hit.collider = ColliderOf(f);
        hit.point = {point.x, point.y};
        hit.normal = {normal.x, normal.y};
        hit.fraction = fraction;
        return fraction;
    }
};

// Collects into the world's own list, which keeps its room from query to query.
struct Gather : b2QueryCallback {
    // The list is emptied once and then appended to, so one Gather can go through all the worlds
    // in turn. It holds candidates only: Box2D compares fattened boxes here, and the callers do
    // the exact test.
    std::vector<b2Fixture*>& found;
    explicit Gather(std::vector<b2Fixture*>& into) : found(into) { found.clear(); }
    bool ReportFixture(b2Fixture* f) override {
        found.push_back(f);
        return true;
    }
};

// Nearest first, equal distances in the order found. An insertion sort: the
// hits of one cast are few, and std::stable_sort takes a buffer from the heap.
void SortByDistance(std::vector<RaycastHit2D>& hits) {
    // Distances 3, 1, 2 become 1, 3, 2 and then 1, 2, 3. The strict comparison is what keeps equal
    // distances in their order.
    for (size_t i = 1; i < hits.size(); ++i) {
        const RaycastHit2D h = hits[i];
        size_t j = i;
        for (; j > 0 && h.distance < hits[j - 1].distance; --j) hits[j] = hits[j - 1];
        hits[j] = h;
    }
}

}  // namespace

// Sends the same segment through each world, so the fractions of their hits can be compared
// directly. Bodies are synced from the transforms first, or the ray would see objects where they
// used to be.
RaycastHit2D PhysicsWorld::Raycast(Vector2 origin, Vector2 direction, float distance, uint32_t layerMask) {
    SyncBodiesFromTransforms();
    Vector2 dir = direction.Normalized();
    // The negated comparison also turns away NaN. The empty result converts to false.
    if (dir.SqrMagnitude() == 0 || !(distance > 0)) return {};
    // Keeps an infinite distance from turning the end point into infinity or NaN.
    distance = std::min(distance, 1.0e4f);
    ClosestRay cb;
    cb.mask = layerMask;
    cb.hitTriggers = queriesHitTriggers;
    b2Vec2 p1{origin.x, origin.y};
    b2Vec2 p2{origin.x + dir.x * distance, origin.y + dir.y * distance};
    // Each world clips the ray at its nearest hit; the nearest of those wins.
    RaycastHit2D best;
    for (auto& w : shards_.worlds) {
        // A miss leaves hit untouched, so it is cleared to tell a miss from the previous world's
        // hit.
        cb.hit = {};
        w->RayCast(&cb, p1, p2);
        // On equal fractions the earlier world keeps the win.
        if (cb.hit.collider && (!best.collider || cb.hit.fraction < best.fraction)) best = cb.hit;
    }
    cb.hit = best;
    if (cb.hit.collider) {
        // The fraction is of the capped length: 0.25 of 8 units is 2.
        cb.hit.distance = cb.hit.fraction * distance;
        cb.hit.centroid = cb.hit.point;
    }
    return cb.hit;
}

// Gathers candidates around the whole sweep, then tests each one exactly, first for overlap at the
// start and then by a shape cast. A fixture gives at most one hit, but a collider of several
// fixtures, such as an edge chain, can appear more than once in `out`.
void PhysicsWorld::BoxCastAll(Vector2 centre, Vector2 size, float angleDegrees, Vector2 direction, float distance,
                              uint32_t layerMask, std::vector<RaycastHit2D>& out) {
    SyncBodiesFromTransforms();
    out.clear();
    if (size.x <= 0 || size.y <= 0) return;
    b2PolygonShape box;
    box.SetAsBox(size.x * 0.5f, size.y * 0.5f);
    b2Transform xf({centre.x, centre.y}, b2Rot(angleDegrees * kDeg2Rad));
    Vector2 dir = direction.Normalized();
    // With no direction the cast becomes a plain overlap test at the start.
    if (dir.SqrMagnitude() == 0) distance = 0;
    distance = std::max(0.0f, std::min(distance, 1.0e4f));

    b2AABB area;
    box.ComputeAABB(&area, xf, 0);
    // The box does not turn on its way, so the bounds at both ends together cover the sweep: 1
    // wide and moving 10 along x from 0, it spans about -0.5 to 10.5.
    if (distance > 0) {
        b2AABB end;
        b2Transform xfEnd({centre.x + dir.x * distance, centre.y + dir.y * distance}, xf.q);
        box.ComputeAABB(&end, xfEnd, 0);
        area.Combine(end);
    }
    Gather g(queryFound_);
    for (auto& w : shards_.worlds) w->QueryAABB(&g, area);
    for (b2Fixture* f : g.found) {
        if (!Accept(f, layerMask, queriesHitTriggers)) continue;
        const b2Shape* shape = f->GetShape();
        const b2Transform& fx = f->GetBody()->GetTransform();
        for (int child = 0; child < shape->GetChildCount(); ++child) {
            RaycastHit2D hit;
            if (b2TestOverlap(&box, 0, shape, child, xf, fx)) {
                hit.collider = ColliderOf(f);
                // The overlap test gives only yes or no, so the centre and the reversed direction
                // serve as point and normal. Distance and fraction stay 0.
                hit.point = centre;
                hit.centroid = centre;
                hit.normal = -dir;
            } else if (distance > 0) {
                b2ShapeCastInput in;
                // The fixture is A and the moving box B, so the normal points from the fixture
                // towards the box.
                in.proxyA.Set(shape, child);
                in.proxyB.Set(&box, 0);
                in.transformA = fx;
                in.transformB = xf;
                in.translationB = {dir.x * distance, dir.y * distance};
                b2ShapeCastOutput res;
                if (!b2ShapeCast(&res, &in) || res.lambda > 1) continue;
                hit.collider = ColliderOf(f);
                hit.point = {res.point.x, res.point.y};
                hit.normal = {res.normal.x, res.normal.y};
                hit.fraction = res.lambda;
                // lambda is the share of the way covered: 0.3 of 10 units puts the box centre 3
                // along dir.
                hit.distance = res.lambda * distance;
                hit.centroid = centre + dir * hit.distance;
            } else {
                continue;
            }
            out.push_back(hit);
            break;
        }
    }
    SortByDistance(out);
}

// Lists each collider once, in the order its fixtures were found and not by distance.
void PhysicsWorld::OverlapCircleAll(Vector2 centre, float radius, uint32_t layerMask,
                                    std::vector<Collider2D*>& out) {
    SyncBodiesFromTransforms();
    out.clear();
    if (!(radius > 0)) return;
    b2CircleShape circle;
    circle.m_radius = radius;
    b2Transform xf({centre.x, centre.y}, b2Rot(0));
    b2AABB area;
    circle.ComputeAABB(&area, xf, 0);
    Gather g(queryFound_);
    for (auto& w : shards_.worlds) w->QueryAABB(&g, area);
    for (b2Fixture* f : g.found) {
        if (!Accept(f, layerMask, queriesHitTriggers)) continue;
        for (int child = 0; child < f->GetShape()->GetChildCount(); ++child) {
            if (b2TestOverlap(&circle, 0, f->GetShape(), child, xf, f->GetBody()->GetTransform())) {
                Collider2D* c = ColliderOf(f);
                // A circle over the joint of a three-point edge chain touches two fixtures of one
                // collider.
                if (std::find(out.begin(), out.end(), c) == out.end()) out.push_back(c);
                break;
            }
        }
    }
}

// The flag here means ignore, while the world works with whether layers collide, hence the
// negation in both calls.
void Physics2D::IgnoreLayerCollision(int a, int b, bool ignore) {
    Runtime::Get().physics().SetLayerCollision(a, b, !ignore);
}

bool Physics2D::GetIgnoreLayerCollision(int a, int b) { return !Runtime::Get().physics().LayersCollide(a, b); }

RaycastHit2D Physics2D::Raycast(Vector2 origin, Vector2 direction, float distance, uint32_t layerMask) {
    return Runtime::Get().physics().Raycast(origin, direction, distance, layerMask);
}

std::vector<RaycastHit2D> Physics2D::BoxCastAll(Vector2 centre, Vector2 size, float angleDegrees, Vector2 direction,
                                                float distance, uint32_t layerMask) {
    std::vector<RaycastHit2D> out;
    Runtime::Get().physics().BoxCastAll(centre, size, angleDegrees, direction, distance, layerMask, out);
    return out;
}

// Fills the caller's vector, whose room can be reused from cast to cast; the overload above
// returns a new one each time.
void Physics2D::BoxCastAll(Vector2 centre, Vector2 size, float angleDegrees, Vector2 direction, float distance,
                           uint32_t layerMask, std::vector<RaycastHit2D>& out) {
    Runtime::Get().physics().BoxCastAll(centre, size, angleDegrees, direction, distance, layerMask, out);
}

std::vector<Collider2D*> Physics2D::OverlapCircleAll(Vector2 centre, float radius, uint32_t layerMask) {
    std::vector<Collider2D*> out;
    Runtime::Get().physics().OverlapCircleAll(centre, radius, layerMask, out);
    return out;
}

}  // namespace bv
