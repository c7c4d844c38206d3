/*
 * Asks the engine, on waking, to keep this object across scenes.
 */
#include "screens/KeepCamvas.h"

#include "platform/engine/GameObject.h"

namespace bv {

void KeepCamvas::Awake() { GameObject::DontDestroyOnLoad(&gameObject()); }

}  // namespace bv
