#pragma once
// The single-instance rule: the first live instance of a class keeps a static
// slot and survives scene changes; a later duplicate destroys its object when it
// wakes. Call from Awake:
//
//   void Awake() override { if (!KeepFirstInstance(Instance, this)) return; ... }
//   void OnDestroy() override { ReleaseInstance(Instance, this); }
#include "platform/engine/GameObject.h"

namespace bv {

template <class T>
bool KeepFirstInstance(T*& slot, T* self, bool surviveSceneChanges = true) {
    if (slot && slot != self) {
        GameObject::Destroy(&self->gameObject());
        return false;
    }
    slot = self;
    if (surviveSceneChanges) GameObject::DontDestroyOnLoad(&self->gameObject());
    return true;
}

template <class T>
void ReleaseInstance(T*& slot, T* self) {
    if (slot == self) slot = nullptr;
}

}  // namespace bv
