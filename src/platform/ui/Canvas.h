#pragma once
// The root of a screen UI tree, laid out on the 1080x1920 reference frame and
// scaled to the logical screen. Canvas coordinates are reference pixels with
// the origin at the screen's centre and y up, so layouts read like the design.
// Every UIRect below the canvas object is drawn and hit-tested with it.
#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "platform/render/ScreenLayer.h"

namespace bv {

class Canvas : public Component, public ScreenLayer {
public:
    Vector2 referenceResolution{1080.0f, 1920.0f};
    // 0 scales with the screen's width, 1 with its height, between blends
    // logarithmically. Width keeps a portrait layout whole on taller phones.
    float matchWidthOrHeight = 0.0f;
    // Higher canvases draw on top and get pointer events first.
    int sortOrder = 0;

    // Logical screen pixels per reference pixel.
    float scaleFactor() const;
    // The canvas's visible size in reference pixels.
    Vector2 size() const;
    Vector2 CanvasToScreen(Vector2 canvasPoint) const;
    Vector2 ScreenToCanvas(Vector2 screenPoint) const;

    int screenSortOrder() const override { return sortOrder; }
    void DrawScreen(RenderDevice& device) override;
    void PrepareScreen(RenderDevice& device) override;
    std::string_view TypeName() const override { return "Canvas"; }

protected:
    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace bv
