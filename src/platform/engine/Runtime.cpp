/*
 * Drives the game one frame at a time and owns the objects, routines, delayed calls and physics
 * world that each frame works on. Boot sets the clocks, seed and folders, Frame then runs the
 * phases in a fixed order, and Reset empties the state for another Boot. User code called from one
 * phase can add or remove entries in the list being walked, so loops go by index up to a count
 * taken beforehand, and removals leave empty entries that are swept later. Objects due for
 * destruction are held by id and looked up again when their time comes.
 */
#include "platform/engine/Runtime.h"

#include <algorithm>
#include <chrono>
#include <unordered_map>

#include "platform/engine/AssetsDir.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Random.h"
#include "platform/engine/Resources.h"
#include "platform/engine/SceneManager.h"
#include "platform/engine/Time.h"
#include "platform/physics/PhysicsWorld.h"

namespace bv {
namespace {

// Catch-up bound: a slow frame slows the game instead of spiralling.
constexpr int kMaxFixedStepsPerFrame = 17;

// Finds an object by id. An object leaves the map when it is destroyed, so a queued id whose
// object has gone finds nothing instead of a dangling pointer.
std::unordered_map<uint64_t, GameObject*>& Registry() {
    static std::unordered_map<uint64_t, GameObject*> map;
    return map;
}

}  // namespace

void Time::Reset() {
    deltaTime_ = unscaledDeltaTime_ = 0;
    time_ = unscaledTime_ = 0;
    timeScale_ = 1;
    outsideStops_ = 0;
    fixedDeltaTime_ = kDefaultFixedDeltaTime;
    frameCount_ = 0;
}

// The unscaled clock takes the whole frame, while game time is capped first and scaled after:
// below the cap, 0.016 s at scale 0.5 adds 0.008 s. The frame count rises even when no time
// passes, and the routines' one-frame minimum rests on it.
void Time::Advance(float realSeconds) {
    if (realSeconds < 0) realSeconds = 0;
    unscaledDeltaTime_ = realSeconds;
    unscaledTime_ += realSeconds;
    deltaTime_ = std::min(realSeconds, kMaximumDeltaTime) * timeScale();
    time_ += deltaTime_;
    ++frameCount_;
}

void WaitAwaiter::await_suspend(Routine::Handle h) {
    auto& p = h.promise();
    p.wait = std::move(request);
    p.waitFrame = Time::frameCount();
    if (p.wait.kind == WaitKind::Seconds)
        p.resumeAt = Time::time() + p.wait.seconds;
    else if (p.wait.kind == WaitKind::SecondsRealtime)
        p.resumeAt = Time::unscaledTime() + p.wait.seconds;
}

Runtime& Runtime::Get() {
    static Runtime runtime;
    return runtime;
}

Runtime::Runtime() : physics_(std::make_unique<PhysicsWorld>()) {
    // A big volley runs a routine or two per ball (glides, hit effects), and
    // each ball in play is a live behaviour: room for them all up front, kept
    // across resets.
    routines_.reserve(4096);
    live_.reserve(4096);
}

Runtime::~Runtime() {
    // Static teardown: drop coroutine frames without running game hooks.
    for (auto& r : routines_)
        if (r.handle) r.handle.destroy();
}

void Runtime::Boot(const RuntimeConfig& config) {
    config_ = config;
    Time::Reset();
    Input::Reset();
    Random::Seed(config.seed);
    Resources::SetAssetsDir(config.assetsDir.empty() ? DefaultAssetsDir() : config.assetsDir);
    // The default text folder is built from the assets folder, so SetAssetsDir has to come first.
    Resources::SetTextDir(config.levelsDir.empty() ? Resources::assetsDir() / "levels" : config.levelsDir);
    quitSent_ = quitRequested_ = false;
    exitCode_ = 0;
    exitReason_.clear();
    fixedAccumulator_ = 0;
    suspended_ = false;
    booted_ = true;
}

// Objects go first, while the systems and the physics world are still there for their destroy
// hooks. The id counters keep rising across resets, so an old routine handle cannot match a new
// routine. Quit state, the step accumulator and the hidden flag are left for Boot to clear.
void Runtime::Reset(bool keepEmptyWorld) {
    // DestroySceneObjects spares roots with this flag; a reset must take those as well.
    for (auto& go : objects_) go->survives_ = false;
    DestroySceneObjects();
    for (auto& r : routines_)
        if (r.handle) r.handle.destroy();
    routines_.clear();
    delayed_.clear();
    destroyQueue_.clear();
    inputQueue_.clear();
    live_.clear();
    pendingStart_.clear();
    liveHoles_ = 0;
    systems_.clear();
    worldToScreen = nullptr;
    // Judged after the objects have gone, since their bodies would otherwise still count.
    if (!keepEmptyWorld || !physics_ || physics_->bodyCount() != 0 || physics_->shardCount() != 1)
        physics_ = std::make_unique<PhysicsWorld>();
    SceneManager::Reset();
    Resources::ClearTemplates();
    Time::Reset();
    Input::Reset();
    booted_ = false;
}

// Takes ownership and returns a pointer that stays good while the object lives: when the vector
// grows it moves the unique_ptrs, not the objects.
GameObject* Runtime::AdoptObject(std::unique_ptr<GameObject> go) {
    GameObject* raw = go.get();
    Registry()[raw->id()] = raw;
    objects_.push_back(std::move(go));
    return raw;
}

int Runtime::liveObjectCount() const { return static_cast<int>(objects_.size()); }

void Runtime::Frame(float realSeconds) {
    inFrame_ = true;
    frameTimes_ = {};
    const auto start = std::chrono::steady_clock::now();
    // A hidden window's frame is no game time at all; the frame that shows it
    // again starts the clock from where it stopped.
    Time::Advance(suspended_ ? 0.0f : realSeconds);
    DispatchInput();
    // Tested after the input, so a Visible event acts in its own frame: one that hides the window
    // skips everything below, drawing included, and one that shows it lets the frame run on with a
    // delta of 0.
    if (suspended_) {
        inFrame_ = false;
        return;
    }
    // Behaviours that became live since the last pass get Start before their first FixedUpdate.
    RunPendingStarts();
    const auto physicsStart = std::chrono::steady_clock::now();
    RunFixedSteps();
    frameTimes_.physicsMs = MillisecondsSince(physicsStart);
    // A second pass, so that behaviours activated by the first one or by the fixed steps can still
    // Update in this frame.
    RunPendingStarts();
    RunUpdates();
    ResumeRoutines();
    RunDelayedCalls();
    RunDestruction();
    SceneManager::ApplyPending();
    // No loop over live_ is running at this point, so slots may move.
    CompactLive();
    for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->EndOfFrame();
    // All the work so far outside the fixed steps, input included: 5 ms in total with 2 ms of
    // physics gives 3. Render comes later and is not in it.
    frameTimes_.updateMs = MillisecondsSince(start) - frameTimes_.physicsMs;
    frameTimes_.movingBodies = physics_->movingBodies();
    for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->Render();
    inFrame_ = false;
}

void Runtime::DispatchInput() {
    Input::BeginFrame();
    inputWork_.clear();
    // Events queued by a handler land in the other vector and wait for the next frame. Swapping
    // also lets both buffers keep their capacity.
    std::swap(inputWork_, inputQueue_);
    for (InputEvent& e : inputWork_) {
        bool taken = false;
        switch (e.kind) {
            case InputEvent::Kind::Pointer:
                if (e.inWorldUnits) {
                    if (worldToScreen) e.position = worldToScreen(e.position);
                    e.inWorldUnits = false;
                }
                Input::position_ = e.position;
                // A press and a release within one frame leave down_ and up_ both true and held_
                // false, so a quick tap is still seen.
                if (e.phase == PointerPhase::Down) Input::down_ = Input::held_ = true;
                if (e.phase == PointerPhase::Up) {
                    Input::up_ = true;
                    Input::held_ = false;
                }
                // Systems are asked in the order they were added, and the first to take the event
                // ends the search.
                for (size_t i = 0; i < systems_.size() && !taken; ++i) taken = systems_[i]->HandleInput(e);
                // Set on the press alone, so a drag keeps the answer from where it began.
                if (e.phase == PointerPhase::Down) Input::overUI_ = taken;
                break;
            case InputEvent::Kind::BackKey:
                // A system on top (a full-screen advert) may own the key; the
                // screens see it only when none took it.
                for (size_t i = 0; i < systems_.size() && !taken; ++i) taken = systems_[i]->HandleInput(e);
                if (!taken) Input::back_ = true;
                break;
            case InputEvent::Kind::Click:
            case InputEvent::Kind::Slider:
                for (size_t i = 0; i < systems_.size() && !taken; ++i) taken = systems_[i]->HandleInput(e);
                if (!taken) {
                    const std::string what = e.kind == InputEvent::Kind::Click
                                                 ? "no active, clickable button named \"" + e.target + "\""
                                                 : std::string("no active slider to set");
                    Log::Warning("INPUT", what);
                    // An event that names its source turns the miss into a failed run with exit
                    // code 2; without one, the warning is all.
                    if (!e.source.empty()) RequestExit(2, e.source + ": " + what);
                }
                break;
            case InputEvent::Kind::Wheel:
                if (e.inWorldUnits) {
                    if (worldToScreen) e.position = worldToScreen(e.position);
                    e.inWorldUnits = false;
                }
                for (size_t i = 0; i < systems_.size() && !taken; ++i) taken = systems_[i]->HandleInput(e);
                break;
            case InputEvent::Kind::Quit:
                // Quit sends the hooks and RequestQuit raises the flag; neither does the other's
                // part.
                Quit();
                RequestQuit();
                break;
            case InputEvent::Kind::Nav: {
                const int k = static_cast<int>(e.nav);
                // The key indexes the nav arrays, so a value outside them is dropped here.
                if (k < 0 || k >= kNavKeyCount) break;
                if (e.phase == PointerPhase::Up) {
                    Input::navHeld_[k] = false;  // a release always lets go
                    break;
                }
                // The UI (panel focus) first; what it leaves is the game's.
                for (size_t i = 0; i < systems_.size() && !taken; ++i) taken = systems_[i]->HandleInput(e);
                if (!taken) Input::navDown_[k] = Input::navHeld_[k] = true;
                break;
            }
            case InputEvent::Kind::AimAxis: Input::axis_ = e.value; break;
            case InputEvent::Kind::Text:
                // Only a system that takes typing (a code entry) wants it; the rest ignore it.
                for (size_t i = 0; i < systems_.size() && !taken; ++i) taken = systems_[i]->HandleInput(e);
                break;
            case InputEvent::Kind::Focus:
                // Keys let go while the window was away never report their release.
                if (!e.flag) Input::ReleaseHeld();
                SendFocus(e.flag);
                break;
            case InputEvent::Kind::Pause: SendPause(e.flag); break;
            case InputEvent::Kind::Visible:
                // Equal values mean a change, as the two flags have opposite senses: suspended_
                // true with flag true is a hidden window being shown. Repeated events log nothing.
                if (suspended_ == e.flag) Log::Info("ENGINE", e.flag ? "window shown: game resumes" : "window hidden: game stops");
                suspended_ = !e.flag;
                break;
            case InputEvent::Kind::Resize: break;  // the display's, never queued
        }
    }
}

// The slot lets UnregisterLive find the entry without a search. A behaviour that has started
// before is not queued again, so Start runs once however often it is reactivated.
void Runtime::RegisterLive(Behaviour* b) {
    b->updateSlot_ = static_cast<int>(live_.size());
    live_.push_back(b);
    if (!b->started_) pendingStart_.push_back(b);
}

// Leaves a null instead of erasing, because a loop over live_ may be under way and the entries
// behind would shift. The slot is used only if it still holds this behaviour. The pending list is
// cleared too, or RunPendingStarts could follow a pointer to a destroyed behaviour.
void Runtime::UnregisterLive(Behaviour* b) {
    if (b->updateSlot_ >= 0 && static_cast<size_t>(b->updateSlot_) < live_.size() && live_[b->updateSlot_] == b) {
        live_[b->updateSlot_] = nullptr;
        ++liveHoles_;
    }
    b->updateSlot_ = -1;
    for (auto& p : pendingStart_)
        if (p == b) p = nullptr;
}

// Closes the holes in order and renumbers: A, null, B becomes A, B, and B's slot goes from 2 to 1.
void Runtime::CompactLive() {
    if (liveHoles_ == 0) return;
    std::erase(live_, nullptr);
    for (size_t i = 0; i < live_.size(); ++i) live_[i]->updateSlot_ = static_cast<int>(i);
    liveHoles_ = 0;
}

void Runtime::RunPendingStarts() {
    // Behaviours that become live while these Starts run wait for the next pass.
    const size_t n = pendingStart_.size();
    for (size_t i = 0; i < n; ++i) {
        Behaviour* b = pendingStart_[i];
        if (!b || b->started_ || !b->isActiveAndEnabled()) continue;
        // Set before the call, so a Start that switches its own behaviour off and on does not
        // queue it a second time.
        b->started_ = true;
        b->Start();
    }
    pendingStart_.erase(pendingStart_.begin(), pendingStart_.begin() + static_cast<long>(n));
}

void Runtime::RunFixedSteps() {
    const float step = Time::fixedDeltaTime();
    fixedAccumulator_ += Time::deltaTime();
    int steps = 0;
    // The small tolerance lets a remainder that rounding left just short of a step count as a
    // whole one.
    while (fixedAccumulator_ + 1e-7 >= step && steps < kMaxFixedStepsPerFrame) {
        const size_t n = live_.size();
        for (size_t i = 0; i < n; ++i)
            if (Behaviour* b = live_[i]; b && b->started_) b->FixedUpdate();
        physics_->Step(step);
        fixedAccumulator_ -= step;
        ++steps;
    }
    frameTimes_.physicsSteps = steps;
    // At the cap the time still owed is dropped, so one long frame does not burden those after it.
    if (steps == kMaxFixedStepsPerFrame) fixedAccumulator_ = 0;
}

// Every Update comes before the first LateUpdate. Behaviours added meanwhile lie beyond n and get
// neither until the next frame.
void Runtime::RunUpdates() {
    const size_t n = live_.size();
    for (size_t i = 0; i < n; ++i)
        if (Behaviour* b = live_[i]; b && b->started_) b->Update();
    for (size_t i = 0; i < n && i < live_.size(); ++i)
        if (Behaviour* b = live_[i]; b && b->started_) b->LateUpdate();
}

// The body runs to its first wait before this returns, so the handle may already be done. Ids
// start at 1, which leaves 0 for a handle that names nothing.
RoutineHandle Runtime::AddRoutine(Behaviour* owner, Routine::Handle h) {
    const uint64_t id = nextRoutineId_++;
    routines_.push_back({owner, h, id});
    ResumeOne(routines_.size() - 1);
    return RoutineHandle(id);
}

bool Runtime::IsRoutineLive(uint64_t id) const {
    for (const RoutineEntry& e : routines_)
        if (e.id == id) return static_cast<bool>(e.handle) && !e.stopped;
    return false;
}

bool RoutineHandle::IsDone() const { return id_ == 0 || !Runtime::Get().IsRoutineLive(id_); }

bool Runtime::ResumeOne(size_t index) {
    Routine::Handle h = routines_[index].handle;
    // A routine may start another from its body, which nests this call; the outer one must be the
    // running routine again afterwards.
    Routine::Handle previous = runningRoutine_;
    runningRoutine_ = h;
    h.resume();
    runningRoutine_ = previous;
    RoutineEntry& e = routines_[index];  // the vector may have grown meanwhile
    // The final suspend keeps a finished frame alive, so it has to be destroyed here. An exception
    // stored in the promise is logged first and goes no further, leaving the other routines to
    // run.
    if (h.done() || e.stopped) {
        if (h.promise().error) {
            try {
                std::rethrow_exception(h.promise().error);
            } catch (const std::exception& ex) {
                Log::Error("ENGINE", std::string("routine ended by an exception: ") + ex.what());
            } catch (...) {
                Log::Error("ENGINE", "routine ended by an unknown exception");
            }
        }
        h.destroy();
        e.handle = {};
        return false;
    }
    return true;
}

void Runtime::ResumeRoutines() {
    const long long frame = Time::frameCount();
    const size_t n = routines_.size();
    for (size_t i = 0; i < n; ++i) {
        if (!routines_[i].handle || routines_[i].stopped) continue;
        auto& p = routines_[i].handle.promise();
        if (p.waitFrame >= frame) continue;  // every wait lasts at least one frame
        bool ready = false;
        switch (p.wait.kind) {
            case WaitKind::None:
            case WaitKind::NextFrame: ready = true; break;
            // Compared with a tiny tolerance, so that rounding does not cost an extra frame.
            case WaitKind::Seconds: ready = Time::time() + 1e-9 >= p.resumeAt; break;
            case WaitKind::SecondsRealtime: ready = Time::unscaledTime() + 1e-9 >= p.resumeAt; break;
            case WaitKind::Until: ready = !p.wait.until || p.wait.until(); break;
        }
        if (ready && routines_[i].handle) ResumeOne(i);
    }
    // Entries are erased only when no routine is running, since ResumeOne holds an index into this
    // vector across the resume.
    if (!runningRoutine_) std::erase_if(routines_, [](const RoutineEntry& e) { return !e.handle; });
}

// Destroying a suspended frame also destroys its locals. The running one is only marked, and
// ResumeOne destroys it when it suspends. Entries stay in place with an empty handle, so indexes
// in use remain right.
void Runtime::StopRoutines(const Behaviour* owner) {
    for (auto& e : routines_) {
        if (e.owner != owner || !e.handle) continue;
        if (e.handle == runningRoutine_) {
            e.stopped = true;  // ends when it next suspends
            continue;
        }
        e.handle.destroy();
        e.handle = {};
    }
}

// An ended routine or an empty handle matches no entry, and the call does nothing.
void Runtime::StopRoutine(const RoutineHandle& handle) {
    for (auto& e : routines_) {
        if (!e.handle || e.id != handle.id()) continue;
        if (e.handle == runningRoutine_) {
            e.stopped = true;
        } else {
            e.handle.destroy();
            e.handle = {};
        }
    }
}

// A negative delay counts as 0. A zero delay asked for in Update runs later in the same frame;
// asked for from another delayed call, it waits for the next frame.
uint64_t Runtime::DelayedCall(float seconds, std::function<void()> fn, const Behaviour* owner) {
    uint64_t id = nextDelayedId_++;
    delayed_.push_back({id, Time::time() + std::max(0.0f, seconds), owner, std::move(fn)});
    return id;
}

void Runtime::CancelDelayedCall(uint64_t id) {
    for (auto& d : delayed_)
        if (d.id == id) d.fn = nullptr;
}

// Emptied entries are swept by RunDelayedCalls, so cancelling from inside a delayed call is fine.
// A null owner matches every call that was queued without one.
void Runtime::CancelDelayedCalls(const Behaviour* owner) {
    for (auto& d : delayed_)
        if (d.owner == owner) d.fn = nullptr;
}

void Runtime::RunDelayedCalls() {
    const size_t n = delayed_.size();
    for (size_t i = 0; i < n; ++i) {
        if (!delayed_[i].fn || Time::time() + 1e-9 < delayed_[i].at) continue;
        // Moved out before the call, because fn may queue another and make the vector reallocate.
        // Clearing the entry makes it run once.
        auto fn = std::move(delayed_[i].fn);
        delayed_[i].fn = nullptr;
        fn();
    }
    std::erase_if(delayed_, [](const DelayedEntry& d) { return !d.fn; });
}

void Runtime::MarkForDestroy(GameObject* go, float delay) {
    destroyQueue_.push_back({go->id(), Time::time() + std::max(0.0f, delay)});
}

void Runtime::RunDestruction() {
    if (destroyQueue_.empty()) return;
    // Due ids are copied out and their entries removed before any hook runs, so objects marked by
    // those hooks join the queue for a later frame.
    dueWork_.clear();
    for (auto& d : destroyQueue_)
        if (Time::time() + 1e-9 >= d.at) dueWork_.push_back(d.id);
    std::erase_if(destroyQueue_, [](const DestroyEntry& d) { return Time::time() + 1e-9 >= d.at; });
    for (uint64_t id : dueWork_) {
        auto it = Registry().find(id);
        // The id is gone if the object was marked twice or went with its parent.
        if (it != Registry().end()) DestroyNow(it->second);
    }
}

void Runtime::DestroyNow(GameObject* go) {
    // Hooks run while the tree is whole, and the subtree is gathered afterwards, so children added
    // by a hook go too.
    go->RunDestroyHooks();
    std::vector<GameObject*> subtree{go};
    for (size_t i = 0; i < subtree.size(); ++i)
        for (Transform* c : subtree[i]->transform().children()) subtree.push_back(&c->gameObject());
    // Otherwise a surviving parent would keep a pointer to a freed child.
    go->transform().DetachFromParent();
    for (GameObject* g : subtree) {
        g->destroyPending_ = true;
        Registry().erase(g->id());
    }
    std::erase_if(objects_, [](const std::unique_ptr<GameObject>& g) { return g->destroyPending_; });
}

// The survives_ flag counts on roots alone; children share their root's fate. All hooks run before
// any object is freed, so one tree's hooks can still reach another's objects.
void Runtime::DestroySceneObjects() {
    std::vector<GameObject*> roots;
    for (auto& go : objects_)
        if (!go->transform().parent() && !go->survives_) roots.push_back(go.get());
    for (GameObject* r : roots) r->RunDestroyHooks();
    for (GameObject* r : roots) {
        std::vector<GameObject*> subtree{r};
        for (size_t i = 0; i < subtree.size(); ++i)
            for (Transform* c : subtree[i]->transform().children()) subtree.push_back(&c->gameObject());
        for (GameObject* g : subtree) {
            g->destroyPending_ = true;
            Registry().erase(g->id());
        }
    }
    std::erase_if(objects_, [](const std::unique_ptr<GameObject>& g) { return g->destroyPending_; });
    // Entries for surviving objects keep their deadlines.
    std::erase_if(destroyQueue_, [](const DestroyEntry& d) {
        return !Registry().count(d.id);
    });
    CompactLive();
}

void Runtime::Quit() {
    if (quitSent_) return;
    // Set before the hooks, so one that calls Quit itself does not start a second round.
    quitSent_ = true;
    const size_t n = live_.size();
    for (size_t i = 0; i < n; ++i)
        if (Behaviour* b = live_[i]) b->OnApplicationQuit();
}

// Unlike the updates, this reaches live behaviours whose Start has not run yet.
void Runtime::SendPause(bool paused) {
    const size_t n = live_.size();
    for (size_t i = 0; i < n; ++i)
        if (Behaviour* b = live_[i]) b->OnApplicationPause(paused);
}

void Runtime::SendFocus(bool focused) {
    const size_t n = live_.size();
    for (size_t i = 0; i < n; ++i)
        if (Behaviour* b = live_[i]) b->OnApplicationFocus(focused);
}

// Adding a system twice has no effect. The order of adding decides who is offered input first and
// who renders first.
void Runtime::AddSystem(RuntimeSystem* s) {
    if (std::find(systems_.begin(), systems_.end(), s) == systems_.end()) systems_.push_back(s);
}

void Runtime::RemoveSystem(RuntimeSystem* s) { std::erase(systems_, s); }

}  // namespace bv
