#pragma once
// One ball of the volley. The statics are shared by every ball and the
// controller: the launch direction and speed multiplier, the landing point,
// and the count of balls back on the launch line.
//
// A ball is a pooled object ("ballPooler"): the controller places it at the
// launch point, writes `direction`, then activates it. It bounces without
// gravity; the first ball of a volley to touch the bottom fixes the landing
// point and leaves at once, every later one glides there and is counted; the
// arrival of the last one ends the turn.
#include "platform/engine/Behaviour.h"
#include "platform/engine/Event.h"
#include "platform/engine/Math.h"

namespace bv {

class CircleCollider2D;
class Rigidbody2D;

class BallControll : public Behaviour {
public:
    // Fastest a ball may fly, in units per second. Box2D moves a body at most
    // 2 units a step (100 units/s at 50 Hz) and would clip the velocity
    // itself; keeping well under that keeps every bounce exact.
    static constexpr float kMaxSpeed = 50.0f;
    // Glide speed to the landing point, whatever the flight speed was.
    static constexpr float kGlideSpeed = 20.0f;
    // Contacts between two checks of the stall rule.
    static constexpr int kStallEvery = 5;

    // ---- instance fields
    Rigidbody2D* rgb = nullptr;
    float force = 14.0f;  // launch speed factor (template data)
    CircleCollider2D* circleBox = nullptr;
    bool end = false;     // finished its flight; gliding to the landing point
    int touch = 0;        // solid contacts since activation

    // ---- shared by all balls
    static inline Event<> eventEndTurn;
    static inline Vector2 direction;
    static inline int ballEnd = 0;      // balls of this volley counted home
    static inline int ballEndShow = 0;  // the count shown at the landing point
    static inline Vector2 posEnd{0, -5.6f};
    static inline float DEFAULT_ = 0.8f;
    static inline float duplicate = 0.8f;
    // Balls the out-of-bounds guard has had to bring home this run; stays 0
    // unless the physics let a ball through a wall.
    static inline int rescued = 0;

    // Back to the values of a fresh process (tests and a new run).
    static void ResetStatics();

    // The x2 speed-up: doubles the velocity, capped at kMaxSpeed.
    void IncreaVelocity();
    // Recall: the ball stops colliding and glides home to be counted.
    void BallComeBack();
    // Glides to the landing point at kGlideSpeed, then counts the ball.
    Routine MoveEnd();
    // Started by the controller after a recall: ends the turn once every
    // launched ball has been counted, unless an arrival already ended it.
    static Routine CheckEndTurn();

    // The velocity after the stall rule, from the velocity read at a
    // kStallEvery-th contact: a component too small to move the ball along is
    // pushed to 1 unit/s, so no ball can bounce level or straight up and down
    // forever.
    static Vector2 StallRule(Vector2 v);
    // The same velocity scaled down to kMaxSpeed when it is faster.
    static Vector2 CapSpeed(Vector2 v);

    std::string_view TypeName() const override { return "BallControll"; }

protected:
    void OnEnable() override;
    void OnDisable() override;
    void FixedUpdate() override;
    void OnCollisionEnter2D(const Collision2D& collision) override;
    void OnTriggerEnter2D(Collider2D& other) override;

private:
    // The bottom rule: the ball touched the bottom at its current x.
    void Land();
    void Unsubscribe();
    // Counts an arrival at the landing point and ends the turn on the last one.
    void Arrive();
    static void FinishTurn();
};

}  // namespace bv
