#pragma once
// What a solid contact or a cast reports to game code.
#include "platform/engine/Math.h"

namespace bv {

class Collider2D;
class GameObject;
class Rigidbody2D;

struct ContactPoint2D {
    Vector2 point;
    Vector2 normal;  // points from the other collider towards this one's side
};

// Passed to OnCollisionEnter2D/Exit2D of the behaviours on one of the two
// objects: `collider` is the other object's collider, `otherCollider` ours.
struct Collision2D {
    Collider2D* collider = nullptr;
    Collider2D* otherCollider = nullptr;
    GameObject* gameObject = nullptr;  // the other object
    Rigidbody2D* rigidbody = nullptr;  // the other object's body, if dynamic/kinematic
    Vector2 relativeVelocity;          // other minus ours, before the response
    int contactCount = 0;
    ContactPoint2D contacts[2];
};

struct RaycastHit2D {
    Collider2D* collider = nullptr;
    Vector2 point;
    Vector2 normal;
    Vector2 centroid;   // for box casts: the box centre at the hit
    float distance = 0;
    float fraction = 0;
    explicit operator bool() const { return collider != nullptr; }
};

}  // namespace bv
