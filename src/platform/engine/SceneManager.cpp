/*
 * Keeps scene builders in a map by build index and switches between them. A load asked for inside
 * a frame is only recorded in the shared state; ApplyPending later hands it to Activate, which
 * clears the old scene's objects and runs the new builder. A scene must be registered before it
 * can be loaded.
 */
#include "platform/engine/SceneManager.h"

#include <map>

#include "platform/engine/Log.h"
#include "platform/engine/Runtime.h"

namespace bv {
namespace {

struct SceneEntry {
    std::string name;
    SceneManager::Builder builder;
};

struct State {
    std::map<int, SceneEntry> scenes;
    int active = -1;
    std::string activeName;
    // -1 means no request is waiting.
    int pending = -1;
    std::shared_ptr<AsyncOperation> pendingAsync;
    long long asyncFrame = 0;
};

State& S() {
    static State s;
    return s;
}

}  // namespace

void SceneManager::Register(int buildIndex, std::string name, Builder builder) {
    S().scenes[buildIndex] = {std::move(name), std::move(builder)};
}

bool SceneManager::IsRegistered(int buildIndex) { return S().scenes.count(buildIndex) > 0; }

void SceneManager::LoadScene(int buildIndex) {
    if (!IsRegistered(buildIndex)) {
        Log::Error("SCENE", "no scene with build index " + std::to_string(buildIndex));
        return;
    }
    if (!Runtime::Get().inFrame()) {
        Activate(buildIndex);
        return;
    }
    // The last request wins; dropping the operation makes ApplyPending switch without the async
    // wait.
    S().pending = buildIndex;
    S().pendingAsync.reset();
}

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(int buildIndex) {
    auto op = std::make_shared<AsyncOperation>();
    if (!IsRegistered(buildIndex)) {
        Log::Error("SCENE", "no scene with build index " + std::to_string(buildIndex));
        return op;  // never completes, like a load of a missing scene
    }
    S().pending = buildIndex;
    S().pendingAsync = op;
    S().asyncFrame = 0;
    return op;
}

int SceneManager::activeSceneIndex() { return S().active; }
const std::string& SceneManager::activeSceneName() { return S().activeName; }

void SceneManager::Reset() {
    S() = State{};
}

void SceneManager::ApplyPending() {
    State& s = S();
    if (s.pending < 0) return;
    // Asked for during frame N, the counter reaches 1 at the end of N and 2 at the end of N+1,
    // when the switch may happen.
    if (s.pendingAsync) {
        // The background load finishes one frame after it was asked for.
        if (++s.asyncFrame < 2 || !s.pendingAsync->allowSceneActivation) return;
    }
    int index = s.pending;
    auto op = std::move(s.pendingAsync);
    // Cleared before Activate, so that a load requested by the builder stays queued for a later
    // call.
    s.pending = -1;
    Activate(index);
    if (op) op->done_ = true;
}

void SceneManager::Activate(int buildIndex) {
    auto it = S().scenes.find(buildIndex);
    if (it == S().scenes.end()) return;
    // Old objects go first; after the builder has run, this call would also sweep up the new
    // scene's objects.
    Runtime::Get().DestroySceneObjects();
    S().active = buildIndex;
    S().activeName = it->second.name;
    Log::Debug("SCENE", "loading " + it->second.name);
    auto builder = it->second.builder;  // the builder may register scenes itself
    builder();
}

}  // namespace bv
