/*
 * Start schedules the destruction of its own object, delayed by kLifeSeconds.
 */
#include "actors/DestroyOnself.h"

#include "platform/engine/GameObject.h"

namespace bv {

void DestroyOnself::Start() { GameObject::Destroy(&gameObject(), kLifeSeconds); }

}  // namespace bv
