#include "platform/ui/Text.h"

#include <cmath>
#include <string_view>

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
    // Lines split at '\n' stack around the centre (a trailing break adds no
    // line). Counted, then walked again: a drawn frame allocates nothing.
    auto forEachLine = [&](auto&& fn) {
        std::string_view rest = text;
        for (std::size_t i = 0; !rest.empty(); ++i) {
            const auto br = rest.find('\n');
            fn(i, rest.substr(0, br));
            if (br == std::string_view::npos) break;
            rest.remove_prefix(br + 1);
        }
    };
    std::size_t lines = 0;
    forEachLine([&](std::size_t, std::string_view) { ++lines; });
    const float lineHeight = fontSize * 1.25f * std::fabs(box.scale.y);
    const float top = box.centre.y + lineHeight * (static_cast<float>(lines) - 1) * 0.5f;
    forEachLine([&](std::size_t i, std::string_view line) {
        if (line.empty()) return;
        const float y = top - lineHeight * static_cast<float>(i);
        device.DrawText(line, px, style, c, canvas.CanvasToScreen({x, y}), alignment);
    });
}

}  // namespace bv
