/*
 * Multiplies the field of view of a camera once, at start, by a factor worked out from the
 * screen's pixel size.
 */
#include "screens/CameraScale.h"

#include <cmath>

#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/render/Camera.h"
#include "platform/render/Screen.h"

namespace bv {

double CameraScale::Factor(int width, int height) {
    // A size of zero or less leaves the view unscaled and avoids a division by zero.
    if (width <= 0 || height <= 0) return 1.0;
    const double r = static_cast<double>(height) / static_cast<double>(width);
    double s = 1080.0;
    // nearbyint rounds halves to the even neighbour in the default mode.
    if (r > 1080.0 / 1920.0) s = std::nearbyint(1920.0 / static_cast<double>(width) * static_cast<double>(height));
    // A 1280 × 960 screen gives s = 1440 and a factor of about 1.33; 1920 × 1080 gives exactly 1.
    return s / 1080.0;
}

void CameraScale::Start() {
    Camera* cam = gameObject().GetComponent<Camera>();
    if (!cam) {
        Log::Warning("RENDER", "CameraScale on \"" + gameObject().name() + "\" finds no camera; nothing scaled");
        return;
    }
    cam->fieldOfView = static_cast<float>(cam->fieldOfView * Factor(Screen::width(), Screen::height()));
}

}  // namespace bv
