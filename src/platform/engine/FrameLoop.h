#pragma once
// Who drives the frames. A desktop program loops until the game is done; a
// browser page must hand control back to the browser after every frame, so
// there the page's animation callback runs one frame each time the screen
// refreshes, and the call below never returns to its caller (the page lives on
// after main). Headless runs loop in place everywhere, node included: there is
// no screen to pace them.
//
//     RunFrameLoop(paced, [&] { return PlayOneFrame(); }, [&] { return TearDown(); });
//
// `frame` runs once per frame until it returns false; then `finish` runs once
// and its value is the exit code. Both are owned by the loop: what they capture
// must not live on the caller's stack, since on a page that stack is gone
// once the first frame runs.
#include <functional>

namespace bv {

// Returns finish()'s code on a desktop or headless; on a page with `paced`
// set it does not return (the process ends with finish()'s code).
int RunFrameLoop(bool paced, std::function<bool()> frame, std::function<int()> finish);

}  // namespace bv
