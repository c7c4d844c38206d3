#pragma once
// For objects made from a template outside the pools: gone 2 s after they start.
// A kept copy (`putAway`, see LendKept) is put away instead, 2 s after each
// time it is shown, to be shown again: no object is made mid-volley.
#include <string_view>
#include <vector>

#include "platform/engine/Behaviour.h"

namespace bv {

class GameObject;
class Transform;

class DestroyOnself : public Behaviour {
public:
    static constexpr float kLifeSeconds = 2.0f;

    bool putAway = false;

    std::string_view TypeName() const override { return "DestroyOnself"; }

protected:
    void Start() override;
    void OnEnable() override;
    void Update() override;

private:
    double offAt_ = 0;
};

// An idle copy of template `path` from `kept` (made, inactive under `parent`,
// and kept when all are in use), returned inactive: place it, then activate it.
// Null when the template is unknown.
GameObject* LendKept(std::vector<GameObject*>& kept, std::string_view path, Transform* parent);
// Makes copies until `kept` holds `count`.
void KeepCopies(std::vector<GameObject*>& kept, std::string_view path, Transform* parent, size_t count);

}  // namespace bv
