#include "screens/Loading.h"

#include "platform/engine/Log.h"
#include "platform/engine/SceneManager.h"
#include "scenes/SceneIndex.h"

namespace bv {

void Loading::OnEnable() {
    // A second showing while the first load runs must not start another.
    if (operation_ && !operation_->isDone()) return;
    operation_ = SceneManager::LoadSceneAsync(scenes::kPlay);
    if (!operation_) {
        Log::Warning("HOME", "the play screen could not be loaded");
        return;
    }
    StartRoutine(WaitForLoad());
}

Routine Loading::WaitForLoad() {
    // Checked once a frame; the switch itself happens at the end of a frame.
    while (!operation_->isDone()) co_await NextFrame();
}

}  // namespace bv
