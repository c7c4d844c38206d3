#include "platform/engine/FrameLoop.h"

#include <memory>
#include <utility>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace bv {

#ifdef __EMSCRIPTEN__
namespace {

struct PageLoop {
    std::function<bool()> frame;
    std::function<int()> finish;
};

void RunPageFrame(void* arg) {
    auto* loop = static_cast<PageLoop*>(arg);
    if (loop->frame()) return;
    emscripten_cancel_main_loop();
    const int code = loop->finish();
    delete loop;
    // Tells the page the game has ended (Module.onExit), as a desktop process would exit.
    emscripten_force_exit(code);
}

}  // namespace
#endif

int RunFrameLoop(bool paced, std::function<bool()> frame, std::function<int()> finish) {
#ifdef __EMSCRIPTEN__
    if (paced) {
        // Frame rate 0: the browser's requestAnimationFrame, i.e. the screen's refresh.
        auto* loop = new PageLoop{std::move(frame), std::move(finish)};
        emscripten_set_main_loop_arg(&RunPageFrame, loop, 0, 1);
        return 0;  // not reached: the call above unwinds to the page
    }
#else
    (void)paced;
#endif
    while (frame()) {
    }
    return finish();
}

}  // namespace bv
