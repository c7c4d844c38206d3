/*
 * Keeps the logical frame size: SetLogicalSize checks and stores it and moves the change count,
 * while SetResolution stores nothing.
 */
#include "platform/render/Screen.h"

#include <string>

#include "platform/engine/Log.h"

namespace bv {

void Screen::SetLogicalSize(int w, int h) {
    if (w <= 0 || h <= 0) {
        Log::Warning("RENDER", "refused screen size " + std::to_string(w) + "x" + std::to_string(h));
        return;
    }
    // The same size again leaves the count alone, so nothing is laid out anew without a real
    // change.
    if (w == width_ && h == height_) return;
    width_ = w;
    height_ = h;
    ++changes_;
}

void Screen::SetResolution(int w, int h, bool fullscreen) {
    Log::Info("RENDER", "resolution request " + std::to_string(w) + "x" + std::to_string(h) +
                            (fullscreen ? " full screen" : " windowed") + " (window keeps its size)");
}

}  // namespace bv
