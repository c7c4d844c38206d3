/*
 * Ends an object's showing by a destroy scheduled in Start or, with putAway, by a deactivation in
 * Update that frees it for LendKept.
 */
#include "actors/DestroyOnself.h"

#include "platform/engine/GameObject.h"
#include "platform/engine/Resources.h"
#include "platform/engine/Time.h"

namespace bv {

void DestroyOnself::Start() {
    if (!putAway) GameObject::Destroy(&gameObject(), kLifeSeconds);
}

void DestroyOnself::OnEnable() { offAt_ = Time::time() + kLifeSeconds; }

void DestroyOnself::Update() {
    if (putAway && Time::time() >= offAt_) gameObject().SetActive(false);
}

namespace {

GameObject* MakeKept(std::vector<GameObject*>& kept, std::string_view path, Transform* parent) {
    GameObject* go = Resources::Instantiate(path, parent, false);
    if (!go) return nullptr;
    // Set before the first activation, so Start cannot schedule a destroy that would leave a
    // dangling pointer in kept.
    if (auto* life = go->GetComponent<DestroyOnself>()) life->putAway = true;
    kept.push_back(go);
    return go;
}

}  // namespace

GameObject* LendKept(std::vector<GameObject*>& kept, std::string_view path, Transform* parent) {
    // Until the caller activates it, a second call returns the same copy.
    for (GameObject* go : kept)
        if (!go->activeSelf()) return go;
    return MakeKept(kept, path, parent);
}

void KeepCopies(std::vector<GameObject*>& kept, std::string_view path, Transform* parent, size_t count) {
    kept.reserve(count);
    // A failed copy leaves the size unchanged, so retrying could loop forever.
    while (kept.size() < count)
        if (!MakeKept(kept, path, parent)) return;
}

}  // namespace bv
