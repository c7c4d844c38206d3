#pragma once
// A Box2D body for its object. Without a Rigidbody2D, an object's colliders sit
// on a static body. Velocities are world units per second.
#include "platform/engine/Component.h"
#include "platform/engine/Math.h"

namespace bv {

enum class BodyType { Static, Kinematic, Dynamic };

struct BodyRecord;

class Rigidbody2D final : public Component {
public:
    explicit Rigidbody2D(BodyType type = BodyType::Dynamic) : type_(type) {}
    ~Rigidbody2D() override;

    BodyType bodyType() const { return type_; }
    void SetBodyType(BodyType type);

    Vector2 velocity() const;
    void SetVelocity(Vector2 v);
    float angularVelocity() const;
    void SetAngularVelocity(float degreesPerSecond);
    Vector2 position() const;
    // Teleports the body (and its transform) at once.
    void SetPosition(Vector2 p);

    bool IsAwake() const;
    // A sleeping body stops until woken or touched.
    void Sleep();
    void WakeUp();
    bool fixedRotation() const { return fixedRotation_; }
    void SetFixedRotation(bool on);
    // Continuous collision against other dynamic bodies too (fast balls).
    bool bullet() const { return bullet_; }
    void SetBullet(bool on);
    float gravityScale() const { return gravityScale_; }
    void SetGravityScale(float s);

    std::string_view TypeName() const override { return "Rigidbody2D"; }

private:
    friend class PhysicsWorld;
    friend class Collider2D;
    void RuntimeAttach() override;
    void RuntimeDetach() override;
    void RuntimeLayerChanged() override;

    BodyType type_;
    bool fixedRotation_ = false;
    bool bullet_ = false;
    float gravityScale_ = 1;
    Vector2 pendingVelocity_{};
    BodyRecord* record_ = nullptr;
};

}  // namespace bv
