/*
 * Draws a string line by line. The font size is first converted to screen pixels, then reduced if
 * the widest line overflows the box, and the lines are finally spread evenly around the box
 * centre. Sizes passed to the device are in pixels, while line positions stay in canvas units
 * until CanvasToScreen.
 */
#include "platform/ui/Text.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "platform/render/RenderDevice.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/UIRect.h"

namespace bv {

void Text::DrawUI(RenderDevice& device, const Canvas& canvas, const UIBox& box, Color tintMul) {
    const Color c = color * tintMul;
    if (text.empty() || c.a <= 0) return;
    int px = static_cast<int>(std::lround(fontSize * std::fabs(box.scale.y) * canvas.scaleFactor()));
    // The x handed to DrawText is the left edge, middle or right edge of the box, matching the
    // alignment passed with it.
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
    float lineHeight = fontSize * 1.25f * std::fabs(box.scale.y);
    if (shrinkToFit && px > 0) {
        // The widest line decides; all lines keep one size.
        const float room = box.size.x * canvas.scaleFactor();  // size is after scale
        float widest = 0;
        forEachLine([&](std::size_t, std::string_view line) {
            if (!line.empty()) widest = std::max(widest, device.MeasureText(line, px, style).x);
        });
        if (widest > room && room > 0) {
            // With room 300 and a widest line of 400, k is 0.75: 40 px becomes 30. The cast rounds
            // down to stay within the room, but never below 1 px.
            const float k = room / widest;
            px = std::max(1, static_cast<int>(static_cast<float>(px) * k));
            lineHeight *= k;
        }
    }
    const float top = box.centre.y + lineHeight * (static_cast<float>(lines) - 1) * 0.5f;
    forEachLine([&](std::size_t i, std::string_view line) {
        // A blank line draws nothing yet keeps its index, so its gap remains.
        if (line.empty()) return;
        const float y = top - lineHeight * static_cast<float>(i);
        device.DrawText(line, px, style, c, canvas.CanvasToScreen({x, y}), alignment);
    });
}

}  // namespace bv
