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
};

}  // namespace bv
