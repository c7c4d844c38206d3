#pragma once
// A pool of copies of one template. Copies are lent by activation and
// returned by deactivation; a pool never shrinks and never destroys a copy.
#include <string>
#include <vector>

#include "platform/engine/Behaviour.h"

namespace bv {

class GameObject;
class Transform;

class ObjectPooler : public Behaviour {
public:
    Transform* Parent = nullptr;
    std::string PooledObject;  // template path; empty makes plain named objects
    std::vector<GameObject*> PooledObjects;
    int PoolLength = 10;

    void Initialize();
    GameObject* CreateObjectInPool();
    // Makes copies until the pool holds `count` (never shrinks it).
    void Reserve(int count);
    // The first free copy in creation order (grown by one when all are in use),
    // returned inactive: set its fields, then activate it.
    GameObject* GetPooledObject();
    void DisableAllObject();
    bool CheckPoolerObjectActive() const;

    std::string_view TypeName() const override { return "ObjectPooler"; }

protected:
    void OnEnable() override { PoolLength = 10; }
};

}  // namespace bv
