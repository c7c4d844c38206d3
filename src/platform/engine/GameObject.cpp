/*
 * Keeps the object tree's active state in step with its components' hooks. Create and SetActive
 * both go through RefreshActive, which combines the object's own flag with its parent's state and
 * passes a change down to components, then children. Attach activates a component added to an
 * already active object. Destroy only marks the object in the Runtime; RunDestroyHooks later ends
 * the subtree's components, and the destructor unlinks the transform.
 */
#include "platform/engine/GameObject.h"

#include "platform/engine/Log.h"
#include "platform/engine/Runtime.h"

namespace bv {

GameObject::GameObject(std::string_view name, uint64_t id) : name_(name), id_(id), transform_(*this) {}

GameObject::~GameObject() {
    // Components go first so their destructors may still read the transform.
    components_.clear();
    transform_.DetachFromParent();
    // Children that outlive this object must not keep a pointer to its transform.
    for (Transform* c : transform_.children_) c->parent_ = nullptr;
}

GameObject* GameObject::Create(std::string_view name, bool active, Transform* parent) {
    Runtime& rt = Runtime::Get();
    GameObject* go = rt.AdoptObject(std::unique_ptr<GameObject>(new GameObject(name, rt.NextObjectId())));
    go->activeSelf_ = active;
    if (parent) {
        go->transform_.parent_ = parent;
        parent->children_.push_back(&go->transform_);
        go->transform_.MarkDirty();
    }
    // Comes after the flag and the parent are set: an object created active under an inactive
    // parent stays inactive in the hierarchy, and its components do not wake yet.
    go->RefreshActive(parent ? parent->gameObject().activeInHierarchy() : true);
    return go;
}

void GameObject::Destroy(GameObject* object, float delay) {
    if (!object) return;
    Runtime::Get().MarkForDestroy(object, delay);
}

GameObject* GameObject::Find(std::string_view name) {
    for (auto& go : Runtime::Get().objects())
        if (go->activeInHierarchy_ && !go->destroyPending_ && go->name_ == name) return go.get();
    return nullptr;
}

GameObject* GameObject::FindIncludingInactive(std::string_view name) {
    for (auto& go : Runtime::Get().objects())
        if (!go->destroyPending_ && go->name_ == name) return go.get();
    return nullptr;
}

void GameObject::DontDestroyOnLoad(GameObject* object) {
    if (!object) return;
    if (object->transform_.parent()) {
        Log::Warning("ENGINE", "DontDestroyOnLoad only works for root objects: " + object->name_);
        return;
    }
    object->survives_ = true;
}

void GameObject::SetLayer(int layer) {
    if (layer < 0 || layer > 31) {
        Log::Warning("ENGINE", "layer must be 0 to 31, got " + std::to_string(layer) + " on " + name_);
        return;
    }
    // Components are told only of a real change.
    if (layer_ == layer) return;
    layer_ = layer;
    for (auto& c : components_) c->RuntimeLayerChanged();
}

void GameObject::SetActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    Transform* p = transform_.parent();
    RefreshActive(p ? p->gameObject().activeInHierarchy() : true);
}

void GameObject::Attach(std::unique_ptr<Component> c) {
    // The owner is set and the component stored before RunActivate, so Awake can use gameObject()
    // and find itself with GetComponent.
    c->owner_ = this;
    Component* raw = c.get();
    components_.push_back(std::move(c));
    if (activeInHierarchy_) raw->RunActivate();
}

void GameObject::RefreshActive(bool parentActive) {
    // Once the destroy hooks have run, the object cannot become active again.
    const bool now = activeSelf_ && parentActive && !destroyHooksRan_;
    if (now == activeInHierarchy_) return;
    activeInHierarchy_ = now;
    // Index loops: a hook may add components or children.
    for (size_t i = 0; i < components_.size(); ++i) {
        if (activeInHierarchy_ != now) return;  // a hook flipped us back
        if (now)
            components_[i]->RunActivate();
        else
            components_[i]->RunDeactivate();
    }
    for (size_t i = 0; i < transform_.children_.size(); ++i) {
        // If a hook calls SetActive(false) during activation, the nested call has already dealt
        // with the whole subtree, so this outer pass must stop rather than activate the children.
        if (activeInHierarchy_ != now) return;
        transform_.children_[i]->owner_.RefreshActive(now);
    }
}

void GameObject::RunDestroyHooks() {
    if (destroyHooksRan_) return;
    // Children finish first, so their OnDestroy runs while this object's components have not been
    // shut down here.
    for (size_t i = 0; i < transform_.children_.size(); ++i) transform_.children_[i]->owner_.RunDestroyHooks();
    // All components are deactivated before the first OnDestroy, so OnDisable comes before
    // OnDestroy across the object.
    for (auto& c : components_) c->RunDeactivate();
    activeInHierarchy_ = false;
    destroyHooksRan_ = true;
    for (auto& c : components_) {
        // A component that never woke gets no OnDestroy, but its runtime bookkeeping is still
        // cleared.
        if (c->awoken_) c->OnDestroy();
        c->RuntimeDestroyed();
    }
}

}  // namespace bv
