/*
 * Converts between world units and logical pixels around an orthographic camera, and keeps the
 * enabled cameras in the order they were enabled. The front one is the main camera, and the
 * runtime's pointer conversion goes through it while the list is not empty.
 */
#include "platform/render/Camera.h"

#include <algorithm>
#include <vector>

#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Runtime.h"
#include "platform/render/Screen.h"

namespace bv {
namespace {

std::vector<Camera*>& Cameras() {
    static std::vector<Camera*> cameras;
    return cameras;
}

Vector2 ThroughMainCamera(Vector2 world) {
    if (Camera* cam = Camera::main()) return cam->WorldToScreenPoint(world);
    return world;
}

}  // namespace

Camera* Camera::main() {
    auto& cams = Cameras();
    return cams.empty() ? nullptr : cams.front();
}

float Camera::aspect() const { return Screen::aspect(); }

float Camera::pixelsPerUnit() const {
    if (orthographicSize <= 0) return 1.0f;  // refused below, kept finite here
    return static_cast<float>(Screen::height()) / (2.0f * orthographicSize);
}

Vector2 Camera::WorldToScreenPoint(Vector2 world) const {
    const Vector2 eye = transform().position().xy();
    const float ppu = pixelsPerUnit();
    // Y is flipped because screen y grows downwards. With a 540x960 frame, size 5 and the camera
    // at the origin, one unit is 96 pixels, so (1, 1) lands on (366, 384).
    return {Screen::width() * 0.5f + (world.x - eye.x) * ppu, Screen::height() * 0.5f - (world.y - eye.y) * ppu};
}

Vector2 Camera::ScreenToWorldPoint(Vector2 screen) const {
    const Vector2 eye = transform().position().xy();
    const float ppu = pixelsPerUnit();
    return {eye.x + (screen.x - Screen::width() * 0.5f) / ppu, eye.y - (screen.y - Screen::height() * 0.5f) / ppu};
}

void Camera::OnEnable() {
    if (orthographicSize <= 0) {
        Log::Warning("RENDER", "camera \"" + gameObject().name() + "\" has a non-positive size; using 5");
        orthographicSize = 5.0f;
    }
    Cameras().push_back(this);
    Runtime::Get().worldToScreen = &ThroughMainCamera;
}

void Camera::OnDisable() {
    std::erase(Cameras(), this);
    // While another camera remains, the next in line becomes main and the hook stays.
    if (Cameras().empty()) Runtime::Get().worldToScreen = nullptr;
}

}  // namespace bv
