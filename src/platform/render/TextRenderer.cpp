#include "platform/render/TextRenderer.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/GameObject.h"
#include "platform/render/Camera.h"
#include "platform/render/RenderDevice.h"

namespace bv {

int WorldText::PixelSize(const Camera& camera) const {
    const float scale = std::fabs(transform().lossyScale().y);
    return static_cast<int>(std::lround(fontSize * scale * camera.pixelsPerUnit()));
}

void WorldText::Draw(RenderDevice& device, const Camera& camera) {
    if (text.empty() || color.a <= 0) return;
    const Vector2 at = camera.WorldToScreenPoint(transform().position().xy());
    int size = PixelSize(camera);
    if (maxWidth > 0) {
        // Both sizes come from the text cache: a long number is rasterised
        // twice once, then never again.
        const float limit = maxWidth * std::fabs(transform().lossyScale().x) * camera.pixelsPerUnit();
        const float width = device.MeasureText(text, size, style).x;
        if (width > limit && width > 0) size = std::max(1, static_cast<int>(size * limit / width));
    }
    device.DrawText(text, size, style, color, at, alignment);
}

}  // namespace bv
