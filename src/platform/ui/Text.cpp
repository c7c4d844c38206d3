#include "platform/ui/Text.h"

#include <cmath>

#include "platform/render/RenderDevice.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/UIRect.h"

namespace bv {

void Text::DrawUI(RenderDevice& device, const Canvas& canvas, const UIBox& box, Color tintMul) {
    const Color c = color * tintMul;
    if (text.empty() || c.a <= 0) return;
    const int px = static_cast<int>(std::lround(fontSize * std::fabs(box.scale.y) * canvas.scaleFactor()));
    float x = box.centre.x;
    if (alignment == TextAlign::Left) x -= box.size.x * 0.5f;
    if (alignment == TextAlign::Right) x += box.size.x * 0.5f;
    device.DrawText(text, px, style, c, canvas.CanvasToScreen({x, box.centre.y}), alignment);
}

}  // namespace bv
