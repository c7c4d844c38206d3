/*
 * Lends copies of one template, with each copy's own active flag as the only record of whether it
 * is free. Copies made up front or on demand all come from CreateObjectInPool, which leaves them
 * inactive and listed.
 */
#include "actors/ObjectPooler.h"

#include "platform/engine/GameObject.h"
#include "platform/engine/Resources.h"

namespace bv {

void ObjectPooler::Initialize() {
    PooledObjects.clear();
    // Room for twice the length: a pool of 10 can grow to 20 before the vector reallocates.
    PooledObjects.reserve(static_cast<size_t>(PoolLength) * 2);
    for (int i = 0; i < PoolLength; ++i) CreateObjectInPool();
}

GameObject* ObjectPooler::CreateObjectInPool() {
    Transform* parent = Parent ? Parent : &transform();
    GameObject* copy = nullptr;
    if (!PooledObject.empty()) copy = Resources::Instantiate(PooledObject, parent, false);
    if (!copy) copy = GameObject::Create(gameObject().name() + " PooledObject", false, parent);
    copy->SetActive(false);
    PooledObjects.push_back(copy);
    return copy;
}

void ObjectPooler::Reserve(int count) {
    if (count <= static_cast<int>(PooledObjects.size())) return;
    PooledObjects.reserve(static_cast<size_t>(count) * 2);
    while (static_cast<int>(PooledObjects.size()) < count) CreateObjectInPool();
}

// Nothing marks the copy as taken: until the caller activates it, a second call returns the same
// one.
GameObject* ObjectPooler::GetPooledObject() {
    for (GameObject* go : PooledObjects)
        if (!go->activeSelf()) return go;
    return CreateObjectInPool();
}

void ObjectPooler::DisableAllObject() {
    for (GameObject* go : PooledObjects)
        if (go->activeSelf()) go->SetActive(false);
}

bool ObjectPooler::CheckPoolerObjectActive() const {
    for (GameObject* go : PooledObjects)
        if (go->activeSelf()) return true;
    return false;
}

}  // namespace bv
