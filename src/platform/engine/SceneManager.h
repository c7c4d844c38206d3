#pragma once
// Scenes by build index (0 launch, 1 play screen, 2 home screen). A scene is a
// registered C++ function that creates its objects. Loading one destroys every
// object not marked to survive scene changes.
#include <functional>
#include <memory>
#include <string>

namespace bv {

// Progress of a background load; it completes at the end of the next frame.
class AsyncOperation {
public:
    bool isDone() const { return done_; }
    float progress() const { return done_ ? 1.0f : 0.9f; }
    // While false, the load waits at 0.9 and the scene is not switched.
    bool allowSceneActivation = true;

private:
    friend class SceneManager;
    bool done_ = false;
};

class SceneManager {
public:
    using Builder = std::function<void()>;

    static void Register(int buildIndex, std::string name, Builder builder);
    static bool IsRegistered(int buildIndex);
    // Switches scene at the end of the current frame (at once when called
    // outside a frame, e.g. at boot). An unknown index is logged and ignored.
    static void LoadScene(int buildIndex);
    // Switches scene at the end of the next frame, once allowSceneActivation.
    static std::shared_ptr<AsyncOperation> LoadSceneAsync(int buildIndex);
    static int activeSceneIndex();
    static const std::string& activeSceneName();
    // Forgets every registration and the active scene (used between tests).
    static void Reset();

private:
    friend class Runtime;
    // Called by the runtime at the end of each frame.
    static void ApplyPending();
    static void Activate(int buildIndex);
};

}  // namespace bv
