#pragma once
// Draws a sprite centred on its object's world position, turned by its world
// rotation and scaled by its lossy scale. The sprite is not owned (Resources
// keeps sprites for the whole run). A sprite sheet laid out as a horizontal
// strip of equal frames is drawn one frame at a time.
#include "platform/render/Renderer2D.h"

namespace bv {

class Sprite;

class SpriteRenderer : public Renderer2D, public Tintable {
public:
    const Sprite* sprite = nullptr;
    bool flipX = false;
    bool flipY = false;
    // Size in world units before scaling; {0, 0} means the sprite's pixel size
    // over its pixels per unit. With no sprite and a size set, a plain quad of
    // `color` is drawn.
    Vector2 size{};
    // Horizontal strip: `frameCount` equal frames, `frame` the one shown.
    int frameCount = 1;
    int frame = 0;

    // The size drawn before the object's scale, in world units.
    Vector2 DrawSize() const;
    // The strip frame's texture coordinates (frame is wrapped into range).
    static struct UvRect StripFrame(int frame, int frameCount);

    void Draw(RenderDevice& device, const Camera& camera) override;
    Color& tint() override { return color; }
    std::string_view TypeName() const override { return "SpriteRenderer"; }
};

}  // namespace bv
