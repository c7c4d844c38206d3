#pragma once
// Shapes on an object's body. A trigger collider takes no solid response; the
// runtime computes its overlaps itself after every step (so a static trigger
// notices static and kinematic colliders too) and calls OnTriggerEnter2D on
// both sides once per new overlap. Sizes are in local units, scaled by the
// object's world scale when the collider joins the world.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"

class b2Fixture;
class b2Shape;

namespace bv {
// Receives the Box2D shapes of a collider; they are copied into the world at once.
class ShapeSink {
public:
    virtual void Add(const b2Shape& shape) = 0;

protected:
    ~ShapeSink() = default;
};
}  // namespace bv

namespace bv {

struct BodyRecord;
class Rigidbody2D;

// Shared surface: balls use bounciness 1, friction 0.
struct PhysicsMaterial2D {
    float bounciness = 0;
    float friction = 0.4f;
};

class Collider2D : public Component {
public:
    ~Collider2D() override;

    bool isTrigger() const { return isTrigger_; }
    void SetTrigger(bool on);
    // A query-only collider is seen by ray casts and box casts on its layer
    // and by nothing else: no solid contact, no trigger overlap, on either
    // side. It shapes what a cast sees (the aim ray, say) at no cost per step.
    bool queryOnly() const { return queryOnly_; }
    void SetQueryOnly(bool on);
    Vector2 offset() const { return offset_; }
    void SetOffset(Vector2 o);
    const PhysicsMaterial2D& sharedMaterial() const { return material_; }
    void SetSharedMaterial(PhysicsMaterial2D m);
    // The body's Rigidbody2D, or null on a static object.
    Rigidbody2D* attachedRigidbody() const;
    // World-space bounds of the collider as it stands in the world.
    bool GetBounds(Vector2& min, Vector2& max) const;
    // True while the collider is in the world (active and enabled).
    bool inWorld() const { return !fixtures_.empty(); }
    // Creation order of colliders: overlap events are dispatched in this order,
    // never in memory-address order, so a seeded run replays the same way.
    uint64_t serial() const { return serial_; }

    std::string_view TypeName() const override { return "Collider2D"; }

protected:
    // Room for its first fixture from the start: a pooled copy's first time
    // in the world (a ball's first launch) then takes nothing from the heap.
    // Room for one fixture and its copies in every other shard: a collider
    // that joins the board mid-volley, or a shard opening, takes no heap.
    static constexpr std::size_t kMirrorRoom = 15;
    Collider2D() {
        fixtures_.reserve(1);
        mirrorFixtures_.reserve(kMirrorRoom);
    }
    // Hands the Box2D shapes for the given world scale to `out`; called on join.
    virtual void BuildShapes(Vector2 scale, ShapeSink& out) const = 0;
    // Rebuilds the fixtures after a change of size or shape.
    void Rebuild();

private:
    friend class PhysicsWorld;
    friend class Rigidbody2D;
    void RuntimeAttach() override;
    void RuntimeDetach() override;
    void RuntimeLayerChanged() override;

    static inline uint64_t nextSerial_ = 1;
    uint64_t serial_ = nextSerial_++;
    bool isTrigger_ = false;
    bool queryOnly_ = false;
    Vector2 offset_{};
    PhysicsMaterial2D material_{};
    BodyRecord* record_ = nullptr;
    std::vector<b2Fixture*> fixtures_;
    std::vector<b2Fixture*> mirrorFixtures_;  // copies on the body's mirrors in other shards
};

class CircleCollider2D final : public Collider2D {
public:
    explicit CircleCollider2D(float radius = 0.5f) : radius_(radius) {}
    float radius() const { return radius_; }
    void SetRadius(float r);
    std::string_view TypeName() const override { return "CircleCollider2D"; }

private:
    void BuildShapes(Vector2 scale, ShapeSink& out) const override;
    float radius_;
};

class BoxCollider2D final : public Collider2D {
public:
    explicit BoxCollider2D(Vector2 size = {1, 1}) : size_(size) {}
    Vector2 size() const { return size_; }
    void SetSize(Vector2 s);
    std::string_view TypeName() const override { return "BoxCollider2D"; }

private:
    void BuildShapes(Vector2 scale, ShapeSink& out) const override;
    Vector2 size_;
};

// A convex polygon of 3 to 8 points (the triangle bricks).
class PolygonCollider2D final : public Collider2D {
public:
    explicit PolygonCollider2D(std::vector<Vector2> points) : points_(std::move(points)) {}
    const std::vector<Vector2>& points() const { return points_; }
    void SetPoints(std::vector<Vector2> points);
    std::string_view TypeName() const override { return "PolygonCollider2D"; }

private:
    void BuildShapes(Vector2 scale, ShapeSink& out) const override;
    std::vector<Vector2> points_;
};

// A chain of segments through two or more points (walls, the bottom edge).
class EdgeCollider2D final : public Collider2D {
public:
    explicit EdgeCollider2D(std::vector<Vector2> points) : points_(std::move(points)) {}
    const std::vector<Vector2>& points() const { return points_; }
    void SetPoints(std::vector<Vector2> points);
    std::string_view TypeName() const override { return "EdgeCollider2D"; }

private:
    void BuildShapes(Vector2 scale, ShapeSink& out) const override;
    std::vector<Vector2> points_;
};

}  // namespace bv
