#pragma once
// Something drawn over the world in screen space (a UI canvas). Layers draw
// after every world renderer, lowest sortOrder first. A layer registers while
// it is enabled and must unregister before it dies.
#include <vector>

namespace bv {

class RenderDevice;

class ScreenLayer {
public:
    virtual ~ScreenLayer() = default;
    virtual int screenSortOrder() const = 0;
    virtual void DrawScreen(RenderDevice& device) = 0;
    // Walks everything the layer can show, hidden parts too, drawing with a
    // device that only readies its caches (RenderDevice::SetPreparing).
    virtual void PrepareScreen(RenderDevice&) {}

    static void Register(ScreenLayer* layer);
    static void Unregister(ScreenLayer* layer);
    // Registered layers, in registration order (unsorted).
    static const std::vector<ScreenLayer*>& All();
    // Grows with every layer registered: a new screen to get ready.
    static unsigned generation();
};

}  // namespace bv
