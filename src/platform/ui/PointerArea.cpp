/*
 * Makes the UI system forget the area when it is disabled.
 */
#include "platform/ui/PointerArea.h"

#include "platform/ui/UISystem.h"

namespace bv {

void PointerArea::OnDisable() { UISystem::Get().Forget(this); }

}  // namespace bv
