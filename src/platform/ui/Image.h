#pragma once
// A sprite (or a plain colour when there is none) drawn into its UIRect. A
// filled image shows only `fillAmount` of itself: from the left edge
// (Horizontal) or as a clockwise sweep from 12 o'clock (Radial360). A sliced
// image is a nine-slice: its corners keep their size (the sprite's `border`
// pixels times `pixelSize`), its edges stretch along one axis and its middle
// along both, so one frame sprite serves every panel and button size with the
// same corner radius and border. A box smaller than its two corners shrinks
// the corners evenly.
#include "platform/ui/Graphic.h"

namespace bv {

class Sprite;

enum class ImageType { Simple, Filled, Sliced };

// Nine-slice insets in sprite pixels.
struct SliceBorder {
    float left = 0, right = 0, top = 0, bottom = 0;
};
enum class FillMethod { Horizontal, Radial360 };

class Image : public Graphic {
public:
    const Sprite* sprite = nullptr;  // not owned
    ImageType type = ImageType::Simple;
    FillMethod fillMethod = FillMethod::Horizontal;
    float fillAmount = 1.0f;  // 0..1, clamped when drawn
    // Fits the sprite's shape inside the rectangle instead of stretching it.
    bool preserveAspect = false;
    // Sliced only: the insets, and canvas units per sprite pixel of the corners.
    SliceBorder border;
    float pixelSize = 1.0f;

    void DrawUI(RenderDevice& device, const Canvas& canvas, const UIBox& box, Color tintMul) override;
    std::string_view TypeName() const override { return "Image"; }

private:
    void DrawRadial(RenderDevice& device, const Canvas& canvas, const UIBox& box, Color c, float amount);
    void DrawSliced(RenderDevice& device, const Canvas& canvas, const UIBox& box, Color c);
};

}  // namespace bv
