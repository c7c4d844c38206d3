/*
 * Converts between canvas units and screen pixels with one scale factor computed afresh on each
 * call, and hands drawing to the UISystem, with which a canvas is registered only while enabled.
 */
#include "platform/ui/Canvas.h"

#include <cmath>

#include "platform/render/Screen.h"
#include "platform/ui/UISystem.h"

namespace bv {

// Blending logarithms makes opposite ratios cancel: at match 0.5, a screen twice the reference
// width and half its height gives logs 1 and -1, so the scale is 2^0 = 1.
float Canvas::scaleFactor() const {
    if (referenceResolution.x <= 0 || referenceResolution.y <= 0) return 1.0f;
    const float logW = math::Log2(static_cast<float>(Screen::width()) / referenceResolution.x);
    const float logH = math::Log2(static_cast<float>(Screen::height()) / referenceResolution.y);
    return math::Exp2(math::Lerp(logW, logH, matchWidthOrHeight));
}

Vector2 Canvas::size() const {
    const float s = scaleFactor();
    return {static_cast<float>(Screen::width()) / s, static_cast<float>(Screen::height()) / s};
}

// Screen y runs down from the top, hence the minus sign.
Vector2 Canvas::CanvasToScreen(Vector2 p) const {
    const float s = scaleFactor();
    return {Screen::width() * 0.5f + p.x * s, Screen::height() * 0.5f - p.y * s};
}

Vector2 Canvas::ScreenToCanvas(Vector2 p) const {
    const float s = scaleFactor();
    return {(p.x - Screen::width() * 0.5f) / s, (Screen::height() * 0.5f - p.y) / s};
}

void Canvas::DrawScreen(RenderDevice& device) { UISystem::Get().DrawCanvas(*this, device); }
void Canvas::PrepareScreen(RenderDevice& device) { UISystem::Get().PrepareCanvas(*this, device); }

void Canvas::OnEnable() {
    ScreenLayer::Register(this);
    UISystem::Get().AddCanvas(this);
}

void Canvas::OnDisable() {
    ScreenLayer::Unregister(this);
    UISystem::Get().RemoveCanvas(this);
}

}  // namespace bv
