#include "platform/engine/StateProbe.h"

#include <utility>

#include "platform/engine/Runtime.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace bv {
namespace {

std::function<std::string()>& Probe() {
    static std::function<std::string()> probe;
    return probe;
}

}  // namespace

void SetStateProbe(std::function<std::string()> probe) { Probe() = std::move(probe); }

std::string ProbeState() { return Probe() ? Probe()() : "{}"; }

}  // namespace bv

#ifdef __EMSCRIPTEN__
// The text lives until the next call (the page copies it at once).
extern "C" EMSCRIPTEN_KEEPALIVE const char* bv_page_state() {
    static std::string text;
    text = bv::ProbeState();
    return text.c_str();
}

// out[0], out[1]: the frame's pixels; false before a camera has set the mapping.
extern "C" EMSCRIPTEN_KEEPALIVE int bv_page_world_to_screen(float x, float y, float* out) {
    auto& map = bv::Runtime::Get().worldToScreen;
    if (!map) return 0;
    const bv::Vector2 at = map({x, y});
    out[0] = at.x;
    out[1] = at.y;
    return 1;
}
#endif
