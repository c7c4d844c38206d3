/*
 * Keeps one shared list of layer pointers, which it does not own, and beside it a counter of
 * Register calls.
 */
#include "platform/render/ScreenLayer.h"

#include <algorithm>

namespace bv {
namespace {
unsigned gGeneration = 0;
std::vector<ScreenLayer*>& Layers() {
    static std::vector<ScreenLayer*> layers;
    return layers;
}
}  // namespace

void ScreenLayer::Register(ScreenLayer* layer) {
    auto& l = Layers();
    if (std::find(l.begin(), l.end(), layer) == l.end()) l.push_back(layer);
    // Moves even when the layer was already listed; Unregister leaves it as it is.
    ++gGeneration;
}

unsigned ScreenLayer::generation() { return gGeneration; }

void ScreenLayer::Unregister(ScreenLayer* layer) { std::erase(Layers(), layer); }

const std::vector<ScreenLayer*>& ScreenLayer::All() { return Layers(); }

}  // namespace bv
