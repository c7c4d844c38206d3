#pragma once
// Position, rotation and scale of one game object, relative to its parent.
// World values compose through the parents, so moving the board root moves
// every brick under it. A transform is owned by its GameObject.
#include <string_view>
#include <vector>

#include "platform/engine/Math.h"

namespace bv {

class GameObject;

class Transform {
public:
    explicit Transform(GameObject& owner) : owner_(owner) {}
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    GameObject& gameObject() const { return owner_; }

    Vector3 localPosition() const { return localPosition_; }
    void SetLocalPosition(Vector3 p);
    // Euler degrees; z is the on-screen rotation.
    Vector3 localEulerAngles() const { return localEuler_; }
    void SetLocalEulerAngles(Vector3 e);
    Vector3 localScale() const { return localScale_; }
    void SetLocalScale(Vector3 s);

    Vector3 position() const;
    void SetPosition(Vector3 worldPosition);
    // World rotation about z, in degrees.
    float rotationZ() const;
    void SetRotationZ(float worldDegrees);
    Vector3 lossyScale() const;
    void Translate(Vector3 delta) { SetPosition(position() + delta); }

    Vector2 TransformPoint(Vector2 local) const;
    Vector2 InverseTransformPoint(Vector2 world) const;

    Transform* parent() const { return parent_; }
    // Keeps the world position when worldPositionStays is true, as re-parenting a
    // pooled object under the board root expects.
    void SetParent(Transform* parent, bool worldPositionStays = true);
    const std::vector<Transform*>& children() const { return children_; }
    int childCount() const { return static_cast<int>(children_.size()); }
    Transform* GetChild(int i) const { return children_.at(static_cast<size_t>(i)); }
    // Depth-first search by object name among the descendants.
    Transform* Find(std::string_view name) const;
    int GetSiblingIndex() const;
    void SetAsLastSibling();

    // Bumped on every change of this transform or an ancestor; physics uses it to
    // re-place bodies whose objects were moved by the game.
    unsigned version() const { return version_; }

    // Called by physics only: sets the world position and rotation from a body
    // without marking the body to be re-placed.
    void SetFromPhysics(Vector2 worldPosition, float worldDegrees);

private:
    friend class GameObject;
    friend class Runtime;
    struct Affine { float a, b, c, d, tx, ty; };  // x' = a x + b y + tx; y' = c x + d y + ty
    const Affine& World() const;
    void MarkDirty();
    void DetachFromParent();

    GameObject& owner_;
    Vector3 localPosition_{};
    Vector3 localEuler_{};
    Vector3 localScale_{1, 1, 1};
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    mutable Affine world_{1, 0, 0, 1, 0, 0};
    mutable bool worldDirty_ = false;
    unsigned version_ = 0;
    bool inPhysicsWrite_ = false;
};

}  // namespace bv
