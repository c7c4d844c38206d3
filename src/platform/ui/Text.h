#pragma once
// A string drawn in its UIRect, vertically centred, placed horizontally by
// alignment. Shares the display's text cache with world text. Texts do not
// catch pointer events unless raycastTarget is set. A line wider than the
// rectangle is drawn smaller so it fits (shrinkToFit), never over its edges.
#include <string>

#include "platform/render/TextCache.h"
#include "platform/ui/Graphic.h"

namespace bv {

class Text : public Graphic {
public:
    Text() { raycastTarget = false; }

    std::string text;
    float fontSize = 48.0f;  // reference pixels
    TextAlign alignment = TextAlign::Center;
    FontStyle style = FontStyle::Bold;
    bool shrinkToFit = true;

    void DrawUI(RenderDevice& device, const Canvas& canvas, const UIBox& box, Color tintMul) override;
    std::string_view TypeName() const override { return "Text"; }
};

}  // namespace bv
