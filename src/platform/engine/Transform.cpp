/*
 * Places each object by turning its local position, z rotation and scale into a 2D affine matrix,
 * multiplied onto its parent's and cached until something changes. Setters only store local values
 * and mark the transform and its descendants dirty; the next read of World() rebuilds the matrix,
 * asking the parents first. Depth, rotation and scale are not in that matrix's answers: they are
 * summed or multiplied up the parent chain on each call. World-space setters go the other way,
 * through the parent's inverse.
 */
#include "platform/engine/Transform.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/GameObject.h"

namespace bv {

void Transform::SetLocalPosition(Vector3 p) {
    localPosition_ = p;
    MarkDirty();
}

void Transform::SetLocalEulerAngles(Vector3 e) {
    localEuler_ = e;
    MarkDirty();
}

void Transform::SetLocalScale(Vector3 s) {
    localScale_ = s;
    MarkDirty();
}

const Transform::Affine& Transform::World() const {
    if (!worldDirty_) return world_;
    const float r = localEuler_.z * kDeg2Rad;
    const float c = math::Cos(r), s = math::Sin(r);
    // Scale applies first, then rotation, then the offset. At 90 degrees with scale (2, 1), a and
    // d are 0, b is -1 and c is 2, so local (1, 0) lands at (0, 2) plus the position.
    Affine local{c * localScale_.x, -s * localScale_.y, s * localScale_.x, c * localScale_.y,
                 localPosition_.x, localPosition_.y};
    if (parent_) {
        const Affine& p = parent_->World();
        world_ = {p.a * local.a + p.b * local.c, p.a * local.b + p.b * local.d,
                  p.c * local.a + p.d * local.c, p.c * local.b + p.d * local.d,
                  p.a * local.tx + p.b * local.ty + p.tx, p.c * local.tx + p.d * local.ty + p.ty};
    } else {
        world_ = local;
    }
    worldDirty_ = false;
    return world_;
}

Vector3 Transform::position() const {
    const Affine& w = World();
    float z = localPosition_.z;
    for (const Transform* p = parent_; p; p = p->parent_) z += p->localPosition_.z;
    return {w.tx, w.ty, z};
}

void Transform::SetPosition(Vector3 world) {
    float parentZ = 0;
    for (const Transform* p = parent_; p; p = p->parent_) parentZ += p->localPosition_.z;
    Vector2 local = parent_ ? parent_->InverseTransformPoint(world.xy()) : world.xy();
    localPosition_ = {local.x, local.y, world.z - parentZ};
    MarkDirty();
}

float Transform::rotationZ() const {
    float z = localEuler_.z;
    for (const Transform* p = parent_; p; p = p->parent_) z += p->localEuler_.z;
    return z;
}

void Transform::SetRotationZ(float worldDegrees) {
    float parentZ = parent_ ? parent_->rotationZ() : 0.0f;
    // Under parents turned 30 degrees in total, a world angle of 90 is stored as 60.
    localEuler_.z = worldDegrees - parentZ;
    MarkDirty();
}

// Multiplies axis by axis and ignores rotation, so under a turned parent with uneven scale it
// differs from the stretch in World().
Vector3 Transform::lossyScale() const {
    Vector3 s = localScale_;
    for (const Transform* p = parent_; p; p = p->parent_) {
        s.x *= p->localScale_.x;
        s.y *= p->localScale_.y;
        s.z *= p->localScale_.z;
    }
    return s;
}

Vector2 Transform::TransformPoint(Vector2 l) const {
    const Affine& w = World();
    return {w.a * l.x + w.b * l.y + w.tx, w.c * l.x + w.d * l.y + w.ty};
}

Vector2 Transform::InverseTransformPoint(Vector2 p) const {
    const Affine& w = World();
    const float det = w.a * w.d - w.b * w.c;
    if (std::fabs(det) < 1e-12f) return {};  // a zero scale maps everything to the origin
    const float x = p.x - w.tx, y = p.y - w.ty;
    return {(w.d * x - w.b * y) / det, (-w.c * x + w.a * y) / det};
}

void Transform::DetachFromParent() {
    if (!parent_) return;
    auto& siblings = parent_->children_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    parent_ = nullptr;
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    if (parent == parent_) return;
    for (Transform* p = parent; p; p = p->parent_)
        if (p == this) return;  // would make a cycle
    // Read before detaching, because both values are computed through the old parent.
    Vector3 worldPos = position();
    float worldRot = rotationZ();
    DetachFromParent();
    parent_ = parent;
    if (parent_) parent_->children_.push_back(this);
    // Local scale is kept as it is, so the world size can change with the new parent.
    if (worldPositionStays) {
        SetPosition(worldPos);
        SetRotationZ(worldRot);
    } else {
        MarkDirty();
    }
    owner_.RefreshActive(parent_ ? parent_->owner_.activeInHierarchy() : true);
}

Transform* Transform::Find(std::string_view name) const {
    // A match deep under the first child wins over a direct second child.
    for (Transform* c : children_) {
        if (c->owner_.name() == name) return c;
        if (Transform* t = c->Find(name)) return t;
    }
    return nullptr;
}

int Transform::GetSiblingIndex() const {
    if (!parent_) return 0;
    auto& s = parent_->children_;
    return static_cast<int>(std::find(s.begin(), s.end(), this) - s.begin());
}

void Transform::SetAsLastSibling() {
    if (!parent_) return;
    auto& s = parent_->children_;
    s.erase(std::remove(s.begin(), s.end(), this), s.end());
    s.push_back(this);
}

void Transform::MarkDirty() {
    worldDirty_ = true;
    ++version_;
    // Descends even into children already dirty, since their version must still change.
    for (Transform* c : children_) c->MarkDirty();
}

void Transform::SetFromPhysics(Vector2 worldPosition, float worldDegrees) {
    Vector2 local = parent_ ? parent_->InverseTransformPoint(worldPosition) : worldPosition;
    localPosition_.x = local.x;
    localPosition_.y = local.y;
    localEuler_.z = worldDegrees - (parent_ ? parent_->rotationZ() : 0.0f);
    // Set by hand instead of through MarkDirty, so this version stays put while the children's
    // versions rise.
    worldDirty_ = true;
    for (Transform* c : children_) c->MarkDirty();
}

}  // namespace bv
