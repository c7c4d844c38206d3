#pragma once
// Base of what a canvas draws (images, texts). A graphic draws into its
// object's UIRect; with raycastTarget set it also catches pointer events, so a
// panel's background keeps touches from reaching the game behind it.
#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "platform/render/Renderer2D.h"

namespace bv {

class Canvas;
class RenderDevice;
struct UIBox;

class Graphic : public Component, public Tintable {
public:
    Color color = Color::White();
    bool raycastTarget = true;

    // Called by the canvas, with the object's laid-out box; `tintMul` is the
    // button state's tint.
    virtual void DrawUI(RenderDevice& device, const Canvas& canvas, const UIBox& box, Color tintMul) = 0;
    Color& tint() override { return color; }
};

}  // namespace bv
