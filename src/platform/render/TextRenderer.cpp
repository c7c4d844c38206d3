#include "platform/render/TextRenderer.h"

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
    device.DrawText(text, PixelSize(camera), style, color, at, alignment);
}

}  // namespace bv
