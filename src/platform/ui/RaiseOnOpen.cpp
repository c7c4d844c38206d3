/*
 * Performs the pending move once, then waits for the next enable.
 */
#include "platform/ui/RaiseOnOpen.h"

#include "platform/engine/Transform.h"

namespace bv {

void RaiseOnOpen::LateUpdate() {
    if (!pending_) return;
    pending_ = false;
    transform().SetAsLastSibling();
}

}  // namespace bv
