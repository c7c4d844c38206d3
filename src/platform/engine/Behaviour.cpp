/*
 * Ties a behaviour's routines and delayed calls to its lifetime by passing itself to the Runtime
 * as their owner. Going inactive ends routines but leaves delayed calls pending; destruction ends
 * both.
 */
#include "platform/engine/Behaviour.h"

#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Runtime.h"

namespace bv {

RoutineHandle Behaviour::StartRoutine(Routine routine) {
    // Release hands the coroutine over, so from here this function must either pass it to the
    // runtime or destroy it.
    Routine::Handle h = routine.Release();
    if (!h) return {};
    if (!isActiveAndEnabled()) {
        Log::Warning("ENGINE", "routine not started: " + gameObject().name() + " is inactive");
        h.destroy();
        return {};
    }
    return Runtime::Get().AddRoutine(this, h);
}

void Behaviour::StopAllRoutines() { Runtime::Get().StopRoutines(this); }

void Behaviour::StopRoutine(const RoutineHandle& handle) { Runtime::Get().StopRoutine(handle); }

void Behaviour::Invoke(std::function<void()> fn, float seconds) {
    Runtime::Get().DelayedCall(seconds, std::move(fn), this);
}

void Behaviour::CancelInvoke() { Runtime::Get().CancelDelayedCalls(this); }

void Behaviour::RuntimeAttach() { Runtime::Get().RegisterLive(this); }

void Behaviour::RuntimeDetach() {
    Runtime::Get().UnregisterLive(this);
    Runtime::Get().StopRoutines(this);
}

void Behaviour::RuntimeDestroyed() {
    // Runs after OnDestroy, so delayed calls made in that hook are cancelled as well.
    Runtime::Get().StopRoutines(this);
    Runtime::Get().CancelDelayedCalls(this);
}

}  // namespace bv
