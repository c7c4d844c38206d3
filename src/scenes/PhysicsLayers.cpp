#include "platform/engine/Runtime.h"
#include "platform/physics/PhysicsWorld.h"
#include "scenes/SceneData.h"

namespace bv::scene {

void ConfigurePhysicsLayers() {
    PhysicsWorld& w = Runtime::Get().physics();
    w.SetLayerCollision(kLayerBalls, kLayerBalls, false);  // balls never meet balls
    // The lines watch bricks only; the removal zone bricks and pickups (the
    // lasers and the extra ball sit on the default layer, the spinner on its own).
    // The warning line notices whatever board object reaches it, as the
    // removal zone does; balls only fly through.
    for (int other = 0; other < 32; ++other) {
        w.SetLayerCollision(kLayerLines, other, other == kLayerBricks);
        w.SetLayerCollision(kLayerWarning, other,
                            other == kLayerBricks || other == kLayerDefault || other == kLayerSpinner);
        w.SetLayerCollision(kLayerRemoval, other,
                            other == kLayerBricks || other == kLayerDefault || other == kLayerSpinner);
    }
}

}  // namespace bv::scene
