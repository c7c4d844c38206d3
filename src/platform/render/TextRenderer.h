#pragma once
// World-space text (the numbers on bricks): drawn at its object's world
// position, vertically centred there. Strings are rasterised once per size
// through the display's text cache; colour changes never re-rasterise.
#include <string>

#include "platform/render/Renderer2D.h"
#include "platform/render/TextCache.h"

namespace bv {

class WorldText : public Renderer2D, public Tintable {
public:
    std::string text;
    // Glyph height in world units, before the object's scale.
    float fontSize = 0.5f;
    // Widest the text may be, in world units before the object's scale; a
    // longer string is drawn at a smaller size that fits. 0: no limit.
    float maxWidth = 0;
    TextAlign alignment = TextAlign::Center;
    FontStyle style = FontStyle::Bold;
    // Text kept in the corner of a right triangle (a triangle brick's
    // number): when `cornerInward` is set (world directions, e.g. (1, 1) for
    // a right angle at the bottom left), the object's position is the right
    // angle, the text's box starts `cornerInset` in from both legs, and the
    // text is drawn at the largest size up to fontSize whose width plus digit
    // height fits `cornerRoom` (the hypotenuse cuts off the rest). World units.
    Vector2 cornerInward{};
    float cornerInset = 0;
    float cornerRoom = 0;
    // Height of digits relative to the font size (DejaVu Sans Bold).
    static constexpr float kDigitHeight = 0.73f;

    // The pixel size the text is rasterised at for `camera`.
    int PixelSize(const Camera& camera) const;

    void Draw(RenderDevice& device, const Camera& camera) override;
    Color& tint() override { return color; }
    std::string_view TypeName() const override { return "WorldText"; }

private:
    // The fitted size of the last string and size measured, so a number that
    // does not change is measured once, not every frame.
    std::string fittedText_;
    int fittedFor_ = -1;
    float fittedLimit_ = 0;
    int fittedSize_ = 0;
    float fittedWidth_ = 0;
};

}  // namespace bv
