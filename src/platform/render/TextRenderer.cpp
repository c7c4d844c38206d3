/*
 * Draws a string at its object's place on screen, shrinking it where it would be too wide. Draw
 * converts world sizes to pixels through the camera and the object's scale, then fits the text to
 * a maximum width or into a triangle's corner. Measured results are kept in the fitted members and
 * compared with the current inputs before measuring again.
 */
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
    Vector2 at = camera.WorldToScreenPoint(transform().position().xy());
    int size = PixelSize(camera);
    if (maxWidth > 0) {
        const float limit = maxWidth * std::fabs(transform().lossyScale().x) * camera.pixelsPerUnit();
        if (size != fittedFor_ || limit != fittedLimit_ || text != fittedText_) {
            // Both sizes come from the text cache: a long number is rasterised
            // twice once, then never again.
            const float width = device.MeasureText(text, size, style).x;
            fittedFor_ = size;
            fittedLimit_ = limit;
            fittedText_ = text;
            // Shrinks in proportion and rounds down: size 40 with width 200 and limit 150 gives
            // 30. The size never falls below 1.
            fittedSize_ = width > limit && width > 0 ? std::max(1, static_cast<int>(size * limit / width)) : size;
        }
        size = fittedSize_;
    }
    if (cornerInward.x != 0 || cornerInward.y != 0) {
        const float ppu = camera.pixelsPerUnit() * std::fabs(transform().lossyScale().x);
        const float room = cornerRoom * ppu;
        if (size != fittedFor_ || room != fittedLimit_ || text != fittedText_) {
            const float width = device.MeasureText(text, size, style).x;
            // A box set in the right angle of a triangle with equal legs touches the hypotenuse
            // when width plus height equals the leg, so the sum is what must fit. Size 100 with
            // need 200 and room 101 gives 50.
            const float need = width + size * kDigitHeight;
            fittedFor_ = size;
            fittedLimit_ = room;
            fittedText_ = text;
            fittedSize_ = need > room && need > 0 ? std::max(1, static_cast<int>(size * room / need)) : size;
            fittedWidth_ = width * static_cast<float>(fittedSize_) / static_cast<float>(std::max(1, size));
        }
        size = fittedSize_;
        // Screen y grows downwards.
        const float inset = cornerInset * ppu;
        const Vector2 half{fittedWidth_ * 0.5f, size * kDigitHeight * 0.5f};
        // Moves from the right angle to the box's centre, which is why the text is drawn centred
        // whatever `alignment` says.
        at.x += (cornerInward.x > 0 ? 1.0f : -1.0f) * (inset + half.x);
        at.y -= (cornerInward.y > 0 ? 1.0f : -1.0f) * (inset + half.y);
        device.DrawText(text, size, style, color, at, TextAlign::Center);
        return;
    }
    device.DrawText(text, size, style, color, at, alignment);
}

}  // namespace bv
