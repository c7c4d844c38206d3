#pragma once
// The frame loop and the owner of every live object, routine, delayed call and
// the physics world. One runtime per process; tests Reset() it between cases.
//
// Frame order: input events -> fixed steps (FixedUpdate, one physics step,
// contact and trigger callbacks) -> Update -> LateUpdate -> routines ->
// delayed calls -> destruction -> scene switch -> render.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/FrameTimes.h"
#include "platform/engine/Input.h"
#include "platform/engine/Routine.h"

namespace bv {

class Behaviour;
class GameObject;
class PhysicsWorld;

// A runtime service that wants a share of the frame: the UI's pointer router,
// the renderer, the audio mixer. Systems are owned by whoever registers them
// and must unregister before they die.
class RuntimeSystem {
public:
    virtual ~RuntimeSystem() = default;
    // Return true to take the event (the UI under the pointer does).
    virtual bool HandleInput(const InputEvent&) { return false; }
    virtual void EndOfFrame() {}
    virtual void Render() {}
};

struct RuntimeConfig {
    bool headless = true;
    uint64_t seed = 0;
    std::filesystem::path dataDir;     // preferences, analytics, caches
    std::filesystem::path assetsDir;   // empty: the build's assets folder
    std::filesystem::path levelsDir;   // empty: <assets>/levels
};

class Runtime {
public:
    static Runtime& Get();

    // Sets up time, random, resources and physics. Safe to call again after Reset().
    void Boot(const RuntimeConfig& config);
    // Destroys every object (running OnDisable/OnDestroy), drops routines,
    // delayed calls, systems' registrations, scenes and physics state. With
    // `keepEmptyWorld` the physics world stays when the objects' going left it
    // as a new one starts (no body, one world): building a world reserves
    // Box2D's contact buffers, the bulk of a reset, so a harness that resets
    // once per input keeps it.
    void Reset(bool keepEmptyWorld = false);
    bool booted() const { return booted_; }
    const RuntimeConfig& config() const { return config_; }

    // Runs one frame of `realSeconds` wall time (headless: 1/60). While the
    // window is hidden (a Visible event with flag false) a frame only delivers
    // input events: game time, physics, updates, routines and delayed calls
    // stand still, as a phone stops an app sent to the background.
    void Frame(float realSeconds);
    // True between a Visible(false) event and the next Visible(true).
    bool suspended() const { return suspended_; }
    bool inFrame() const { return inFrame_; }
    // The work time of the frame that ran last (or is running: systems add
    // their draw and present times during Render).
    FrameTimes& frameTimes() { return frameTimes_; }

    // Queues an event for the start of the next frame.
    void QueueInput(InputEvent e) { inputQueue_.push_back(std::move(e)); }
    // Sends OnApplicationQuit to every live behaviour (once).
    void Quit();
    bool quitRequested() const { return quitRequested_; }
    void RequestQuit() { quitRequested_ = true; }
    // Ends the run after this frame with a process exit code and a one-line
    // reason (a content error in a headless run, say). The first request wins.
    void RequestExit(int code, std::string reason) {
        if (quitRequested_ && exitCode_ != 0) return;
        quitRequested_ = true;
        exitCode_ = code;
        exitReason_ = std::move(reason);
    }
    int exitCode() const { return exitCode_; }
    const std::string& exitReason() const { return exitReason_; }
    void SendPause(bool paused);
    void SendFocus(bool focused);

    void AddSystem(RuntimeSystem* s);
    void RemoveSystem(RuntimeSystem* s);
    // Converts world-unit pointer events to screen pixels (set by the camera).
    std::function<Vector2(Vector2)> worldToScreen;

    PhysicsWorld& physics() { return *physics_; }

    // Runs fn once after `seconds` of game time (a delayed call not tied to an
    // object). Returns an id for CancelDelayedCall.
    uint64_t DelayedCall(float seconds, std::function<void()> fn, const Behaviour* owner = nullptr);
    void CancelDelayedCall(uint64_t id);
    void CancelDelayedCalls(const Behaviour* owner);

    // Every object the runtime owns, in creation order (destroyed ones included
    // until the destruction phase).
    const std::vector<std::unique_ptr<GameObject>>& objects() const { return objects_; }
    int liveObjectCount() const;
    uint64_t objectsCreated() const { return nextObjectId_ - 1; }

    // Called by GameObject / Behaviour; not for game code.
    GameObject* AdoptObject(std::unique_ptr<GameObject> go);
    uint64_t NextObjectId() { return nextObjectId_++; }
    void MarkForDestroy(GameObject* go, float delay);
    void RegisterLive(Behaviour* b);
    void UnregisterLive(Behaviour* b);
    RoutineHandle AddRoutine(Behaviour* owner, Routine::Handle h);
    void StopRoutines(const Behaviour* owner);
    void StopRoutine(const RoutineHandle& handle);
    bool IsRoutineLive(uint64_t id) const;
    void DestroySceneObjects();

    ~Runtime();

private:
    Runtime();
    struct RoutineEntry {
        Behaviour* owner;
        Routine::Handle handle;
        uint64_t id;
        bool stopped = false;
    };
    struct DelayedEntry {
        uint64_t id;
        double at;
        const Behaviour* owner;
        std::function<void()> fn;
    };
    struct DestroyEntry {
        uint64_t id;  // by id: the object may go first through its parent
        double at;
    };

    void DispatchInput();
    void RunPendingStarts();
    void RunFixedSteps();
    void RunUpdates();
    void ResumeRoutines();
    bool ResumeOne(size_t index);
    void RunDelayedCalls();
    void RunDestruction();
    void DestroyNow(GameObject* go);
    void CompactLive();

    RuntimeConfig config_;
    bool booted_ = false;
    bool inFrame_ = false;
    bool suspended_ = false;
    bool quitSent_ = false;
    bool quitRequested_ = false;
    int exitCode_ = 0;
    std::string exitReason_;
    double fixedAccumulator_ = 0;
    uint64_t nextObjectId_ = 1;
    uint64_t nextDelayedId_ = 1;
    uint64_t nextRoutineId_ = 1;

    std::vector<std::unique_ptr<GameObject>> objects_;
    std::vector<Behaviour*> live_;      // in activation order; null holes compacted
    std::vector<Behaviour*> pendingStart_;
    int liveHoles_ = 0;
    std::vector<RoutineEntry> routines_;
    Routine::Handle runningRoutine_{};
    std::vector<DelayedEntry> delayed_;
    std::vector<DestroyEntry> destroyQueue_;
    std::vector<uint64_t> dueWork_;
    std::vector<InputEvent> inputQueue_;
    std::vector<InputEvent> inputWork_;
    std::vector<RuntimeSystem*> systems_;
    std::unique_ptr<PhysicsWorld> physics_;
    FrameTimes frameTimes_;
};

}  // namespace bv
