#pragma once
// Base of everything attached to a GameObject. The owner creates, owns and
// destroys its components; a component never outlives its object.
#include <string>
#include <string_view>

namespace bv {

class GameObject;
class Transform;

class Component {
public:
    virtual ~Component() = default;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    GameObject& gameObject() const { return *owner_; }
    Transform& transform() const;

    // A disabled component gets no hooks; enabling it on an active object runs
    // OnEnable (and Awake first if it never ran).
    bool enabled() const { return enabled_; }
    void SetEnabled(bool on);
    // Enabled and on an object that is active in the hierarchy.
    bool isActiveAndEnabled() const;

    // Cheap downcast for the hot dispatch paths (contacts, triggers).
    virtual class Behaviour* AsBehaviour() { return nullptr; }

    // Class name used in logs.
    virtual std::string_view TypeName() const { return "Component"; }

protected:
    Component() = default;

    // Lifecycle hooks, in the order the runtime calls them.
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}

private:
    friend class GameObject;
    friend class Runtime;
    // Runtime bookkeeping around the user hooks; subclasses of the runtime (the
    // behaviour base, colliders) override these, game classes never need to.
    virtual void RuntimeAttach() {}
    virtual void RuntimeDetach() {}
    virtual void RuntimeDestroyed() {}
    // The object's layer changed (colliders refresh their collision filter).
    virtual void RuntimeLayerChanged() {}
    void RunActivate();
    void RunDeactivate();

    GameObject* owner_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool live_ = false;  // OnEnable ran and OnDisable has not yet
};

}  // namespace bv
