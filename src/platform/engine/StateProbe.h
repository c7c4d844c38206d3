#pragma once
// What a page's tests may ask the running game: its state (the JSON that
// --dump-state prints at exit, set by the app) and where a world point is on
// the screen (in the frame's pixels), so a test in a browser can touch what
// it sees. Natively nothing calls them from outside; in a page they are
// exported to the page's script as Module._bv_page_state() and
// Module._bv_page_world_to_screen(x, y, out).
#include <functional>
#include <string>

namespace bv {

void SetStateProbe(std::function<std::string()> probe);
// The state now, or "{}" before the app has set a probe.
std::string ProbeState();

}  // namespace bv
