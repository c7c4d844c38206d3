#pragma once
// Base of every game class: a component with the per-frame, per-physics-step,
// contact and application hooks, plus routines and delayed calls it owns.
#include <functional>
#include <string_view>

#include "platform/engine/Component.h"
#include "platform/engine/Routine.h"

namespace bv {

class Collider2D;
struct Collision2D;

class Behaviour : public Component {
public:
    // Starts a routine owned by this behaviour and runs it at once up to its
    // first wait. On an object that is not active, nothing starts (logged).
    RoutineHandle StartRoutine(Routine routine);
    // Ends every routine of this behaviour at once, including the caller's own
    // routine if it calls this (it ends at its next wait).
    void StopAllRoutines();
    void StopRoutine(const RoutineHandle& handle);

    // Runs fn once after `seconds` of game time, unless this behaviour's object is
    // destroyed first or CancelInvoke() is called.
    void Invoke(std::function<void()> fn, float seconds);
    void CancelInvoke();

    std::string_view TypeName() const override { return "Behaviour"; }
    Behaviour* AsBehaviour() override { return this; }

protected:
    friend class Runtime;
    friend class PhysicsWorld;
    friend struct PhysicsDispatch;

    virtual void Start() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void FixedUpdate() {}
    virtual void OnCollisionEnter2D(const Collision2D&) {}
    virtual void OnCollisionExit2D(const Collision2D&) {}
    virtual void OnTriggerEnter2D(Collider2D&) {}
    virtual void OnTriggerExit2D(Collider2D&) {}
    virtual void OnApplicationQuit() {}
    virtual void OnApplicationPause(bool) {}
    virtual void OnApplicationFocus(bool) {}

private:
    void RuntimeAttach() override;
    void RuntimeDetach() override;
    void RuntimeDestroyed() override;

    bool started_ = false;
    int updateSlot_ = -1;  // index in the runtime's update list while live
};

}  // namespace bv
