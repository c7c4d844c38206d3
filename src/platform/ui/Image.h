#pragma once
// A sprite (or a plain colour when there is none) drawn into its UIRect. A
// filled image shows only `fillAmount` of itself: from the left edge
// (Horizontal) or as a clockwise sweep from 12 o'clock (Radial360).
#include "platform/ui/Graphic.h"

namespace bv {

class Sprite;

enum class ImageType { Simple, Filled };
enum class FillMethod { Horizontal, Radial360 };

class Image : public Graphic {
public:
    const Sprite* sprite = nullptr;  // not owned
    ImageType type = ImageType::Simple;
    FillMethod fillMethod = FillMethod::Horizontal;
    float fillAmount = 1.0f;  // 0..1, clamped when drawn
    // Fits the sprite's shape inside the rectangle instead of stretching it.
    bool preserveAspect = false;

    void DrawUI(RenderDevice& device, const Canvas& canvas, const UIBox& box, Color tintMul) override;
    std::string_view TypeName() const override { return "Image"; }

private:
    void DrawRadial(RenderDevice& device, const Canvas& canvas, const UIBox& box, Color c, float amount);
};

}  // namespace bv
