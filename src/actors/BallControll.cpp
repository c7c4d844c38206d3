#include "actors/BallControll.h"

#include <algorithm>
#include <string>

#include "board/PlayGameControll.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Random.h"
#include "platform/engine/Time.h"
#include "platform/physics/Collider2D.h"
#include "platform/physics/Collision2D.h"
#include "platform/physics/Rigidbody2D.h"
#include "scenes/SceneData.h"

namespace bv {
namespace {

// How far past a wall's inner face a ball centre may stand before it counts
// as lost: the radius plus Box2D's few millimetres of allowed overlap.
constexpr float kEscapeMargin = scene::kBallRadius + 0.15f;

bool OutsidePlayArea(Vector2 p) {
    return p.x < -scene::kWallInnerX - kEscapeMargin || p.x > scene::kWallInnerX + kEscapeMargin ||
           p.y < scene::kBottomY - kEscapeMargin || p.y > scene::kTopInnerY + kEscapeMargin;
}

}  // namespace

void BallControll::ResetStatics() {
    eventEndTurn.Clear();
    direction = {};
    ballEnd = 0;
    ballEndShow = 0;
    posEnd = {0, scene::kLaunchY};
    DEFAULT_ = 0.8f;
    duplicate = DEFAULT_;
    rescued = 0;
}

Vector2 BallControll::StallRule(Vector2 v) {
    // Every rule starts again from the velocity read, so when both parts are
    // small the vertical fix (carrying the read x) is the one that stands.
    Vector2 out = v;
    if (0 <= v.x && v.x < 0.5f) out = {1, v.y};
    if (-0.5f < v.x && v.x <= 0) out = {-1, v.y};
    if (0 <= v.y && v.y < 0.5f) out = {v.x, 1};
    if (-0.5f < v.y && v.y <= 0) out = {v.x, -1};
    return out;
}

Vector2 BallControll::CapSpeed(Vector2 v) {
    const float speed = v.Magnitude();
    return speed > kMaxSpeed ? v * (kMaxSpeed / speed) : v;
}

void BallControll::OnEnable() {
    end = false;
    if (circleBox) circleBox->SetEnabled(true);
    touch = 0;
    if (rgb) {
        rgb->WakeUp();
        rgb->SetVelocity(CapSpeed(direction * force * duplicate));
    }
    // A pooled ball is lent many times: never hold two subscriptions.
    Unsubscribe();
    PlayGameControll::eventX2.Subscribe([this] { IncreaVelocity(); }, this);
    PlayGameControll::eventBallComeBack.Subscribe([this] { BallComeBack(); }, this);
}

void BallControll::OnDisable() {
    // A ball taken back by a board clear must not answer the volley's events.
    Unsubscribe();
}

void BallControll::Unsubscribe() {
    PlayGameControll::eventX2.UnsubscribeAll(this);
    PlayGameControll::eventBallComeBack.UnsubscribeAll(this);
}

void BallControll::IncreaVelocity() {
    if (end || !rgb) return;
    rgb->SetVelocity(CapSpeed(rgb->velocity() * 2.0f));
}

void BallControll::FixedUpdate() {
    if (end || !rgb) return;
    const Vector2 p = rgb->position();
    if (!OutsidePlayArea(p)) return;
    // Should never happen; if the physics ever lets a ball through, it is
    // brought home so the volley can still end and no ball is lost.
    ++rescued;
    Log::Warning("BALL", "ball left the play area at (" + std::to_string(p.x) + ", " + std::to_string(p.y) +
                             "); brought home");
    const float inner = scene::kWallInnerX - scene::kBallRadius;
    rgb->SetPosition({std::clamp(p.x, -inner, inner), scene::kLaunchY});
    Land();
}

void BallControll::OnCollisionEnter2D(const Collision2D& collision) {
    // A ball gliding home has finished its flight: its contacts change nothing.
    if (end || !rgb) return;
    const bool bottom = collision.gameObject && collision.gameObject->CompareTag("bottom");
    // A ball leaving the launch line starts out touching the bottom edge:
    // only a ball coming down onto it (by its velocity before the contact) lands.
    if (bottom && collision.relativeVelocity.y <= 0) return;
    ++touch;
    if (touch % kStallEvery == 0) {
        const Vector2 v = rgb->velocity();
        const Vector2 fixed = StallRule(v);
        if (!(fixed == v)) rgb->SetVelocity(fixed);
    }
    if (bottom) Land();
}

void BallControll::OnTriggerEnter2D(Collider2D& other) {
    if (end || !rgb || other.gameObject().layer() != scene::kLayerSpinner) return;
    rgb->SetVelocity({0, 0});
    const int r = Random::Range(0, 5);
    float a = 0;
    float b = 0;
    if (r <= 2) {
        a = Random::Range(-35.0f, -25.0f);
        b = Random::Range(25.0f, 35.0f);
    } else {
        a = Random::Range(25.0f, 35.0f);
        b = Random::Range(25.0f, 35.0f);
    }
    rgb->SetVelocity(CapSpeed({a, b}));
}

void BallControll::Land() {
    if (rgb) rgb->Sleep();
    PlayGameControll* c = PlayGameControll::instane;
    if (ballEnd != 0) {
        end = true;
        StartRoutine(MoveEnd());
        return;
    }
    // The first ball home fixes the next launch point on the launch line.
    ballEnd = 1;
    ballEndShow += 1;
    if (c) c->SetTextBall();
    posEnd = {transform().position().x, scene::kLaunchY};
    if (c) c->SetPosBallFirst(posEnd);
    Unsubscribe();
    if (c && ballEnd == c->ballShooted && !c->shotBall) FinishTurn();
    gameObject().SetActive(false);
}

void BallControll::BallComeBack() {
    if (circleBox) circleBox->SetEnabled(false);
    if (rgb) rgb->Sleep();
    end = true;
    PlayGameControll* c = PlayGameControll::instane;
    if (c) ballEndShow = (PlayGameControll::totalBall - c->ballShooted) + ballEnd;
    if (ballEnd == 0 && c) c->SetPosBallFirst(posEnd);
    if (gameObject().activeInHierarchy()) {
        // A ball already gliding keeps one glide, not two.
        StopAllRoutines();
        StartRoutine(MoveEnd());
    }
}

Routine BallControll::MoveEnd() {
    while (end) {
        const Vector3 here = transform().position();
        const Vector2 next = Vector2::MoveTowards(here.xy(), posEnd, kGlideSpeed * Time::deltaTime());
        transform().SetPosition({next.x, next.y, 0});
        if (next == posEnd) {
            Arrive();
            co_return;
        }
        co_await NextFrame();
    }
}

void BallControll::Arrive() {
    ballEndShow += 1;
    ballEnd += 1;
    PlayGameControll* c = PlayGameControll::instane;
    if (c) c->SetTextBall();
    if (c && ballEnd == c->ballShooted && !c->shotBall) FinishTurn();
    Unsubscribe();
    gameObject().SetActive(false);
}

void BallControll::FinishTurn() {
    duplicate = DEFAULT_;
    if (PlayGameControll::instane) PlayGameControll::instane->EndTurn();
    if (eventEndTurn.SubscriberCount() > 0) eventEndTurn.Raise();
}

Routine BallControll::CheckEndTurn() {
    co_await WaitUntil([] {
        PlayGameControll* c = PlayGameControll::instane;
        return !c || ballEnd >= c->ballShooted;
    });
    co_await NextFrame();
    PlayGameControll* c = PlayGameControll::instane;
    if (!c || c->ballEnd) co_return;
    // No arrival ended the turn (nothing was in the air): end it here, and
    // drop the speed-up like an ending arrival would.
    duplicate = DEFAULT_;
    c->EndTurn();
    if (eventEndTurn.SubscriberCount() > 0) eventEndTurn.Raise();
}

}  // namespace bv
