#pragma once
// Base of everything drawn in the world (sprites, world text, lines). Enabled
// renderers on active objects are drawn each frame in order of sorting layer,
// then order in layer, then enabling order.
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "platform/render/SortingLayer.h"

namespace bv {

class Camera;
class RenderDevice;

class Renderer2D : public Component {
public:
    // Tint with alpha, multiplied with the image.
    Color color = Color::White();
    int sortingLayer = static_cast<int>(SortingLayer::Default);
    int orderInLayer = 0;

    void SetSortingLayer(SortingLayer layer) { sortingLayer = static_cast<int>(layer); }
    // Unknown names log and select Default.
    void SetSortingLayer(std::string_view name) { SetSortingLayer(SortingLayerFromName(name)); }

    // Draws through `device` as seen by `camera`. Called by the display only.
    virtual void Draw(RenderDevice& device, const Camera& camera) = 0;

    // Renderers currently drawn, in no particular order (SortForDrawing orders them).
    static const std::vector<Renderer2D*>& Enabled();
    // Room for `count` enabled renderers, made ahead (a level's start) rather
    // than as a volley's effects first show all at once.
    static void ReserveEnabled(size_t count);
    // Sorts `out` into drawing order.
    static void SortForDrawing(std::vector<Renderer2D*>& out);

private:
    void RuntimeAttach() override;
    void RuntimeDetach() override;
    uint64_t sequence_ = 0;
    size_t slot_ = 0;  // index in the registry while attached
};

// Colours of anything tinted by animations (sprites, texts, UI images).
class Tintable {
public:
    virtual ~Tintable() = default;
    virtual Color& tint() = 0;
};

}  // namespace bv
