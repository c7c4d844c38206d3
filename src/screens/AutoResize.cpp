/*
 * Fits the board's width on narrow screens: at 1080 x 2400 the size becomes 5.4 * 2400 / 1080 =
 * 12.
 */
#include "screens/AutoResize.h"

#include "platform/render/Camera.h"
#include "platform/render/Screen.h"

namespace bv {

void AutoResize::Start() {
    Camera* cam = Camera::main();
    if (!cam) return;
    if (cam->aspect() < Screen::kReferenceAspect)
        cam->orthographicSize =
            expectedFieldWidth * static_cast<float>(Screen::height()) / static_cast<float>(Screen::width());
}

}  // namespace bv
