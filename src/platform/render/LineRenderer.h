#pragma once
// A polyline of constant width: the aim line and its bounce preview. Solid
// lines are drawn as one quad per segment; dotted lines repeat a sprite every
// `dotSpacing` world units along the path.
#include <vector>

#include "platform/render/Renderer2D.h"

namespace bv {

class Sprite;

class LineRenderer : public Renderer2D, public Tintable {
public:
    // Points in world units, or in the object's local space when
    // useWorldSpace is false.
    std::vector<Vector2> positions;
    bool useWorldSpace = true;
    float width = 0.1f;  // world units
    bool dotted = false;
    const Sprite* dotSprite = nullptr;  // not owned; null draws square dots
    float dotSpacing = 0.3f;            // world units between dot centres

    void SetPositions(Vector2 from, Vector2 to) { positions = {from, to}; }
    void SetPosition(int index, Vector2 p);
    int positionCount() const { return static_cast<int>(positions.size()); }

    void Draw(RenderDevice& device, const Camera& camera) override;
    Color& tint() override { return color; }
    std::string_view TypeName() const override { return "LineRenderer"; }

private:
    Vector2 WorldPoint(size_t i) const;
};

}  // namespace bv
