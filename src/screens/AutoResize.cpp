/*
 * Keeps the camera's starting size and refits from it when the screen's change count moves.
 */
#include "screens/AutoResize.h"

#include "platform/render/Camera.h"
#include "platform/render/Screen.h"

namespace bv {

void AutoResize::Start() {
    if (Camera* cam = Camera::main()) sceneSize_ = cam->orthographicSize;
    Fit();
}

void AutoResize::Update() {
    if (fittedFor_ != Screen::changes()) Fit();
}

void AutoResize::Fit() {
    fittedFor_ = Screen::changes();
    Camera* cam = Camera::main();
    if (!cam) return;
    // Undoes an earlier narrow fit, which a wider window would otherwise keep.
    cam->orthographicSize = sceneSize_;
    // At 1080 x 2400 the size becomes 5.4 * 2400 / 1080 = 12.
    if (cam->aspect() < Screen::kReferenceAspect)
        cam->orthographicSize =
            expectedFieldWidth * static_cast<float>(Screen::height()) / static_cast<float>(Screen::width());
}

}  // namespace bv
