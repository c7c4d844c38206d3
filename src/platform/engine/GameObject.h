#pragma once
// A named scene object: tag, layer, active flag, a Transform and the components
// it owns. The runtime owns every GameObject; create them with Create() and end
// them with Destroy(). Pointers to an object stay valid until the destruction
// phase of the frame in which it is destroyed (or a scene change).
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Transform.h"

namespace bv {

class GameObject {
public:
    // Creates an object in the current scene, active unless `active` is false
    // (pooled objects are created inactive so no hook runs before the caller
    // has set their fields).
    static GameObject* Create(std::string_view name, bool active = true, Transform* parent = nullptr);
    // Marks the object (and its children) for destruction after `delay` seconds
    // of game time; it happens in the destruction phase of that frame.
    static void Destroy(GameObject* object, float delay = 0.0f);
    // Finds an object active in the hierarchy by name (first created wins).
    static GameObject* Find(std::string_view name);
    // Like Find, but inactive objects count too.
    static GameObject* FindIncludingInactive(std::string_view name);
    // Keeps the object (a root) alive across scene changes.
    static void DontDestroyOnLoad(GameObject* object);

    ~GameObject();
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;

    const std::string& name() const { return name_; }
    void SetName(std::string_view n) { name_ = n; }
    const std::string& tag() const { return tag_; }
    void SetTag(std::string_view t) { tag_ = t; }
    bool CompareTag(std::string_view t) const { return tag_ == t; }
    int layer() const { return layer_; }
    void SetLayer(int layer);
    uint64_t id() const { return id_; }

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool active);

    bool survivesSceneChange() const { return survives_; }
    bool isDestroyed() const { return destroyPending_; }

    template <class T, class... Args>
    T* AddComponent(Args&&... args) {
        static_assert(std::is_base_of_v<Component, T>);
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = c.get();
        Attach(std::move(c));
        return raw;
    }

    template <class T>
    T* GetComponent() const {
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }

    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (auto* t = GetComponent<T>()) return t;
        for (Transform* child : transform_.children()) {
            GameObject& go = child->gameObject();
            if (!includeInactive && !go.activeSelf()) continue;
            if (auto* t = go.GetComponentInChildren<T>(includeInactive)) return t;
        }
        return nullptr;
    }

    template <class T>
    void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        for (Transform* child : transform_.children()) {
            GameObject& go = child->gameObject();
            if (!includeInactive && !go.activeSelf()) continue;
            go.GetComponentsInChildren(out, includeInactive);
        }
    }

    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

private:
    friend class Runtime;
    friend class Transform;
    GameObject(std::string_view name, uint64_t id);
    void Attach(std::unique_ptr<Component> c);
    // Recomputes activeInHierarchy for this subtree and runs the hooks.
    void RefreshActive(bool parentActive);
    void RunDestroyHooks();

    std::string name_;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    uint64_t id_ = 0;
    Transform transform_;
    std::vector<std::unique_ptr<Component>> components_;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;
    bool survives_ = false;
    bool destroyPending_ = false;
    bool destroyHooksRan_ = false;
};

}  // namespace bv
