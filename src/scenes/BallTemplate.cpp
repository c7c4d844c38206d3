#include "scenes/BallTemplate.h"

#include "actors/BallControll.h"
#include "actors/PoolerManager.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Resources.h"
#include "platform/physics/Collider2D.h"
#include "platform/physics/Rigidbody2D.h"
#include "platform/render/SpriteRenderer.h"
#include "scenes/SceneData.h"

namespace bv {
namespace {

// Launch speed factor: 14 x 0.8 = 11.2 units/s at the start of a volley, and
// at most 44.8 after both speed-ups, well under the ball's speed cap.
constexpr float kBallForce = 14.0f;

GameObject* BuildBall(Transform* parent) {
    GameObject* go = GameObject::Create("Ball", false, parent);
    go->SetLayer(scene::kLayerBalls);

    auto* body = go->AddComponent<Rigidbody2D>(BodyType::Dynamic);
    body->SetGravityScale(0);
    body->SetFixedRotation(true);
    // Continuous collision, so a fast ball never passes through a brick.
    body->SetBullet(true);

    auto* circle = go->AddComponent<CircleCollider2D>(scene::kBallRadius);
    circle->SetSharedMaterial({.bounciness = 1.0f, .friction = 0.0f});

    auto* sprite = go->AddComponent<SpriteRenderer>();
    sprite->sprite = PoolerManager::ballSprite;
    sprite->size = {2 * scene::kBallRadius, 2 * scene::kBallRadius};
    sprite->SetSortingLayer(SortingLayer::Balls);

    auto* ball = go->AddComponent<BallControll>();
    ball->rgb = body;
    ball->circleBox = circle;
    ball->force = kBallForce;
    return go;
}

}  // namespace

void RegisterBallTemplate() { Resources::RegisterTemplate(PoolerManager::TemplatePath("ballPooler"), BuildBall); }

}  // namespace bv
