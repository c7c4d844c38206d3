// Big volleys spread the dynamic bodies over several Box2D worlds, each with
// mirrors of the static ones. A ball must fly, bounce and be found exactly as
// it would in one world, whatever happens to the bodies it meets.
#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <box2d/box2d.h>

#include "platform/engine/Behaviour.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Runtime.h"
#include "platform/physics/BodyCopy.h"
#include "platform/physics/Collider2D.h"
#include "platform/physics/Collision2D.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody2D.h"
#include "platform/physics/StepPool.h"
#include "support/RuntimeFixture.h"

namespace bv::test {
namespace {

constexpr PhysicsMaterial2D kShardBall{1.0f, 0.0f};
constexpr int kBalls = 9, kBricks = 10;

PhysicsWorld& shardPhysics() { return Runtime::Get().physics(); }

class Hits : public Behaviour {
public:
    int hits = 0, enters = 0, exits = 0;
    // With a log: every collision of this body, in the order they reach it,
    // and the world this body is in at each.
    std::vector<std::string>* log = nullptr;
    std::vector<int>* worlds = nullptr;

protected:
    void OnCollisionEnter2D(const Collision2D& c) override {
        ++hits;
        if (log) log->push_back(gameObject().name() + ">" + c.gameObject->name());
        if (worlds) worlds->push_back(Runtime::Get().physics().RecordOf(gameObject())->shard);
    }
    void OnTriggerEnter2D(Collider2D&) override { ++enters; }
    void OnTriggerExit2D(Collider2D&) override { ++exits; }
};

class PhysicsShardsTest : public RuntimeFixture {
protected:
    // A new runtime whose worlds take `capacity` dynamic bodies each.
    void Fresh(int capacity) {
        TearDown();
        SetUp();
        shardPhysics().SetShardCapacity(capacity);
        shardPhysics().SetLayerCollision(kBalls, kBalls, false);
    }
    GameObject* Box(const std::string& name, Vector2 at, Vector2 size, int layer = kBricks) {
        GameObject* go = GameObject::Create(name);
        go->SetLayer(layer);
        go->transform().SetPosition({at.x, at.y, 0});
        go->AddComponent<BoxCollider2D>(size);
        return go;
    }
    GameObject* Ball(const std::string& name, Vector2 at, Vector2 velocity) {
        GameObject* go = GameObject::Create(name);
        go->SetLayer(kBalls);
        go->transform().SetPosition({at.x, at.y, 0});
        auto* rb = go->AddComponent<Rigidbody2D>(BodyType::Dynamic);
        rb->SetGravityScale(0);
        rb->SetFixedRotation(true);
        go->AddComponent<CircleCollider2D>(0.15f)->SetSharedMaterial(kShardBall);
        go->AddComponent<Hits>();
        rb->SetVelocity(velocity);
        return go;
    }
    void Walls() {
        Box("top", {0, 8.5f}, {14, 1}, 0);
        Box("bottom", {0, -8.5f}, {14, 1}, 0);
        Box("left", {-6.0f, 0}, {1, 18}, 0);
        Box("right", {6.0f, 0}, {1, 18}, 0);
    }
    void Physics(int steps) {
        for (int i = 0; i < steps; ++i) shardPhysics().Step(0.02f);
    }
    struct Flight {
        std::vector<Vector2> at;
        std::vector<int> hits;
        int worlds = 0;
        int sparesMade = 0, sparesLeft = 0;
    };
    // Forty fast balls among a 9 x 3 wall of bricks in a closed box, 8 s;
    // with `reserveFor`, worlds for that many balls are made ahead, as a level does.
    Flight FlyTheRoom(int capacity, int reserveFor = 0) {
        Fresh(capacity);
        Walls();
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 9; ++c) Box("brick", {-4.4f + c * 1.1f, 2.0f + r * 1.1f}, {1, 1});
        Flight f;
        if (reserveFor > 0) shardPhysics().ReserveShards(reserveFor);
        f.sparesMade = shardPhysics().spareShards();
        std::mt19937 rng(11);
        std::uniform_real_distribution<float> px(-5.0f, 5.0f), py(-7.5f, 0.0f), angle(0.0f, 6.283f);
        std::vector<GameObject*> balls;
        for (int i = 0; i < 40; ++i) {
            const float a = angle(rng);
            balls.push_back(Ball("ball" + std::to_string(i), {px(rng), py(rng)}, {std::cos(a) * 25, std::sin(a) * 25}));
        }
        Physics(400);
        for (GameObject* b : balls) {
            f.at.push_back(b->transform().position().xy());
            f.hits.push_back(b->GetComponent<Hits>()->hits);
        }
        f.worlds = shardPhysics().shardCount();
        f.sparesLeft = shardPhysics().spareShards();
        return f;
    }
    // Each ball's highest point over `steps` steps.
    std::vector<float> HighestOver(const std::vector<GameObject*>& balls, int steps) {
        std::vector<float> highest(balls.size(), -1e9f);
        for (int s = 0; s < steps; ++s) {
            Physics(1);
            for (size_t i = 0; i < balls.size(); ++i)
                highest[i] = std::max(highest[i], balls[i]->transform().position().y);
        }
        return highest;
    }
    int BodiesInAllWorlds() {
        int n = 0;
        for (int k = 0; k < shardPhysics().shardCount(); ++k) n += shardPhysics().shard(k).GetBodyCount();
        return n;
    }
};

TEST_F(PhysicsShardsTest, BallsSpreadOverManyWorldsFlyAsTheyDoInOne) {
    const Flight one = FlyTheRoom(PhysicsWorld::kDefaultShardCapacity);
    ASSERT_EQ(one.worlds, 1);
    int totalHits = 0;
    for (int h : one.hits) totalHits += h;
    ASSERT_GT(totalHits, 40 * 5) << "the balls must have bounced a good deal";

    struct Case {
        int capacity, worlds;
    } cases[] = {{1, PhysicsWorld::kMaxShards}, {7, 6}, {39, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE("capacity " + std::to_string(c.capacity));
        const Flight many = FlyTheRoom(c.capacity);
        EXPECT_EQ(many.worlds, c.worlds);
        for (size_t i = 0; i < one.at.size(); ++i) {
            EXPECT_NEAR(many.at[i].x, one.at[i].x, 1e-3f) << "ball " << i;
            EXPECT_NEAR(many.at[i].y, one.at[i].y, 1e-3f) << "ball " << i;
            EXPECT_EQ(many.hits[i], one.hits[i]) << "ball " << i;
        }
    }
}

TEST_F(PhysicsShardsTest, WorldsMadeAheadPlayExactlyAsWorldsOpenedInPlay) {
    // A world made at level start and handed out later must be the world that
    // would have been opened then: the same balls in it, the same game.
    struct Case {
        int capacity, reserveFor, worlds, spares, left;
    } cases[] = {
        {7, 40, 6, 5, 0},   // every shard the volley opens was made ahead
        {7, 15, 6, 2, 0},   // too few made ahead: the rest open as before
        {7, 200, 6, 15, 10}, // more than the volley needs: the rest wait
        {64, 40, 1, 0, 0},  // one world is enough: none made
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("capacity " + std::to_string(c.capacity) + ", made ahead for " + std::to_string(c.reserveFor));
        const Flight opened = FlyTheRoom(c.capacity);
        const Flight ahead = FlyTheRoom(c.capacity, c.reserveFor);
        EXPECT_EQ(ahead.worlds, c.worlds);
        EXPECT_EQ(opened.worlds, c.worlds);
        EXPECT_EQ(ahead.sparesMade, c.spares);
        EXPECT_EQ(ahead.sparesLeft, c.left);
        for (size_t i = 0; i < opened.at.size(); ++i) {
            EXPECT_EQ(ahead.at[i].x, opened.at[i].x) << "ball " << i;
            EXPECT_EQ(ahead.at[i].y, opened.at[i].y) << "ball " << i;
            EXPECT_EQ(ahead.hits[i], opened.hits[i]) << "ball " << i;
        }
    }
}

TEST_F(PhysicsShardsTest, WorldsSteppedOnSeveralThreadsPlayBitForBitAsOnOne) {
    // Each ball's place and every collision, in the order the game heard of
    // them, after 400 steps in which two to sixteen worlds hold balls.
    struct Played {
        std::vector<Vector2> at;
        std::vector<std::string> log;
        int worlds = 0, threads = 0;
        uint64_t onWorkers = 0;
        int stepsOutOfWorldOrder = 0;
    };
    auto play = [&](int capacity, int threads, bool reserve, bool spread) {
        SetPhysicsThreads(threads);
        Fresh(capacity);
        Walls();
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 9; ++c)
                Box("brick" + std::to_string(r * 9 + c), {-4.4f + c * 1.1f, 2.0f + r * 1.1f}, {1, 1});
        if (spread) shardPhysics().SpreadBalls(40);
        if (reserve) shardPhysics().ReserveShards(40);
        Played p;
        std::mt19937 rng(5);
        std::uniform_real_distribution<float> px(-5.0f, 5.0f), py(-7.5f, 0.0f), angle(0.0f, 6.283f);
        std::vector<GameObject*> balls;
        for (int i = 0; i < 40; ++i) {
            const float a = angle(rng);
            balls.push_back(Ball("ball" + std::to_string(i), {px(rng), py(rng)}, {std::cos(a) * 25, std::sin(a) * 25}));
            balls.back()->GetComponent<Hits>()->log = &p.log;
        }
        // Within each step, the collisions are heard world by world, in
        // order, as one thread stepping the worlds in turn queues them.
        std::vector<int> worldOfHit;
        for (GameObject* b : balls) b->GetComponent<Hits>()->worlds = &worldOfHit;
        for (int step = 0; step < 400; ++step) {
            worldOfHit.clear();
            Physics(1);
            if (!std::is_sorted(worldOfHit.begin(), worldOfHit.end())) ++p.stepsOutOfWorldOrder;
        }
        for (GameObject* b : balls) p.at.push_back(b->transform().position().xy());
        p.worlds = shardPhysics().shardCount();
        p.threads = shardPhysics().stepThreads();
        p.onWorkers = shardPhysics().stepsOnWorkers();
        SetPhysicsThreads(0);
        return p;
    };
    struct Case {
        int capacity, threads;
        bool reserve;  // worlds (and threads) made ahead, as a level does
        bool spread;   // the balls spread over the worlds, as a level does
        int worlds, stepThreads;
    } cases[] = {
        {39, 2, false, false, 2, 2}, {20, 3, true, false, 2, 2}, {14, 3, true, false, 3, 3},
        {7, 2, true, false, 6, 2},   {7, 8, false, false, 6, 6}, {1, 16, true, false, 16, 16},
        {14, 2, true, true, 4, 2},   {9, 3, true, true, 6, 3},   {7, 4, false, true, 6, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("capacity " + std::to_string(c.capacity) + ", " + std::to_string(c.threads) + " threads" +
                     (c.spread ? ", spread" : ""));
        const Played one = play(c.capacity, 1, c.reserve, c.spread);
        ASSERT_EQ(one.worlds, c.worlds);
        ASSERT_EQ(one.threads, 1);
        ASSERT_EQ(one.onWorkers, 0u);
        ASSERT_GT(one.log.size(), 200u) << "the balls must have bounced a good deal";
        const Played many = play(c.capacity, c.threads, c.reserve, c.spread);
        EXPECT_EQ(many.worlds, c.worlds);
        EXPECT_EQ(many.threads, c.stepThreads);
        EXPECT_GT(many.onWorkers, 0u) << "some worlds must have stepped on other threads";
        for (size_t i = 0; i < one.at.size(); ++i) {
            EXPECT_EQ(many.at[i].x, one.at[i].x) << "ball " << i;
            EXPECT_EQ(many.at[i].y, one.at[i].y) << "ball " << i;
        }
        EXPECT_EQ(many.log, one.log) << "the same collisions, heard in the same order";
        EXPECT_EQ(one.stepsOutOfWorldOrder, 0);
        EXPECT_EQ(many.stepsOutOfWorldOrder, 0);
    }
}

TEST_F(PhysicsShardsTest, ASpreadVolleyFillsItsWorldsEvenlyFromItsFirstBall) {
    // The worlds a volley of `spreadFor` balls needs (an even number past
    // one) are made ahead and opened by its first balls; until they are
    // full, every world holds as many balls as the others, give or take one.
    struct Case {
        int capacity, spreadFor, balls, planned, opened;
    } cases[] = {
        {64, 40, 40, 1, 1},  // one world is enough: nothing spreads
        {20, 40, 40, 2, 2},
        {14, 40, 40, 4, 4},  // 3 worlds would do: 4 share out evenly
        {13, 40, 25, 4, 4},
        {7, 40, 40, 6, 6},
        {7, 40, 3, 6, 4},    // worlds open as balls come: three balls, three more worlds
        {1, 40, 40, 16, 16},  // no more worlds than there may be
        {10, 20, 40, 2, 4},  // more balls than planned: the two fill, then more open
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("capacity " + std::to_string(c.capacity) + ", spread for " + std::to_string(c.spreadFor) +
                     ", " + std::to_string(c.balls) + " balls");
        Fresh(c.capacity);
        Walls();
        shardPhysics().SpreadBalls(c.spreadFor);
        shardPhysics().ReserveShards(c.spreadFor);
        ASSERT_EQ(shardPhysics().spreadOver(), c.planned);
        EXPECT_EQ(shardPhysics().spareShards(), c.planned - 1) << "every world the spread opens is made ahead";
        int unevenAt = -1;
        for (int i = 0; i < c.balls; ++i) {
            Ball("ball" + std::to_string(i), {-4.0f + 0.2f * static_cast<float>(i % 40), -6.0f}, {0, 5});
            std::vector<int> dynamic;
            for (int k = 0; k < shardPhysics().shardCount(); ++k) {
                int n = 0;
                for (const b2Body* b = shardPhysics().shard(k).GetBodyList(); b; b = b->GetNext())
                    n += b->GetType() == b2_dynamicBody;
                dynamic.push_back(n);
            }
            const auto [least, most] = std::minmax_element(dynamic.begin(), dynamic.end());
            if (i < c.planned * c.capacity && *most - *least > 1 && unevenAt < 0) unevenAt = i;
        }
        EXPECT_EQ(unevenAt, -1) << "the worlds' loads drifted apart at ball " << unevenAt;
        EXPECT_EQ(shardPhysics().shardCount(), c.opened);
        Physics(5);
    }
}

// Three balls, each in its own world (the first in the main one), fly up in
// three lanes at a brick over each lane; what happens to the bricks before
// the balls get there must reach every world.
TEST_F(PhysicsShardsTest, MirrorsFollowWhatHappensToTheBodiesTheyCopy) {
    struct Case {
        const char* name;
        bool bricksFirst;  // bricks made before the balls opened the other worlds
        std::function<void(GameObject*)> change;
        bool bounce;
        float highest;  // the balls' highest point when they bounce
    };
    const Case cases[] = {
        {"unchanged", true, [](GameObject*) {}, true, 2.0f - 0.5f - 0.15f},
        {"made after the worlds opened", false, [](GameObject*) {}, true, 2.0f - 0.5f - 0.15f},
        {"moved up", true, [](GameObject* b) { b->transform().SetPosition({b->transform().position().x, 4, 0}); },
         true, 4.0f - 0.5f - 0.15f},
        {"deactivated", true, [](GameObject* b) { b->SetActive(false); }, false, 0},
        {"deactivated and back", true,
         [](GameObject* b) {
             b->SetActive(false);
             b->SetActive(true);
         },
         true, 2.0f - 0.5f - 0.15f},
        {"collider disabled", true, [](GameObject* b) { b->GetComponent<BoxCollider2D>()->SetEnabled(false); }, false,
         0},
        {"on a layer the balls ignore", true, [](GameObject* b) { b->SetLayer(11); }, false, 0},
        {"resized", true, [](GameObject* b) { b->GetComponent<BoxCollider2D>()->SetSize({1, 3}); }, true,
         2.0f - 1.5f - 0.15f},
        {"turned into a trigger", true, [](GameObject* b) { b->GetComponent<BoxCollider2D>()->SetTrigger(true); },
         false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh(1);
        shardPhysics().SetLayerCollision(kBalls, 11, false);
        std::vector<GameObject*> bricks, balls;
        auto makeBricks = [&] {
            for (int i = 0; i < 3; ++i) bricks.push_back(Box("brick" + std::to_string(i), {-2.0f + 2 * i, 2}, {1, 1}));
        };
        if (c.bricksFirst) makeBricks();
        for (int i = 0; i < 3; ++i) balls.push_back(Ball("ball" + std::to_string(i), {-2.0f + 2 * i, -3}, {0, 10}));
        if (!c.bricksFirst) makeBricks();
        ASSERT_EQ(shardPhysics().shardCount(), 3);
        Physics(5);  // the balls are on their way, the mirrors settled
        for (GameObject* b : bricks) c.change(b);
        const std::vector<float> highest = HighestOver(balls, 60);
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE("ball " + std::to_string(i));
            const GameObject* ball = balls[static_cast<size_t>(i)];
            if (c.bounce) {
                EXPECT_NEAR(highest[static_cast<size_t>(i)], c.highest, 0.2f) << "within a step of travel";
                EXPECT_LT(ball->GetComponent<Rigidbody2D>()->velocity().y, 0);
                EXPECT_EQ(ball->GetComponent<Hits>()->hits, 1);
            } else {
                EXPECT_GT(highest[static_cast<size_t>(i)], 5.0f) << "went through where the brick was";
                EXPECT_EQ(ball->GetComponent<Hits>()->hits, 0);
            }
        }
    }
}

// A kinematic lid coming down meets balls coming up; every world must see it
// where it is by then (7.5 - 4t = -2.85 + 10t: at t = 0.74 s, y = 4.54).
TEST_F(PhysicsShardsTest, AMovingKinematicBodyIsMetWhereItIsInEveryWorld) {
    Fresh(1);
    std::vector<GameObject*> balls;
    for (int i = 0; i < 3; ++i) balls.push_back(Ball("ball" + std::to_string(i), {-2.0f + 2 * i, -3}, {0, 10}));
    GameObject* lid = Box("lid", {0, 8}, {20, 1});
    auto* rb = lid->AddComponent<Rigidbody2D>(BodyType::Kinematic);
    rb->SetVelocity({0, -4});
    ASSERT_EQ(shardPhysics().shardCount(), 3);
    const std::vector<float> highest = HighestOver(balls, 60);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE("ball " + std::to_string(i));
        EXPECT_NEAR(highest[static_cast<size_t>(i)], 7.5f - 4 * 0.739f - 0.15f, 0.3f);
        EXPECT_EQ(balls[static_cast<size_t>(i)]->GetComponent<Hits>()->hits, 1);
        EXPECT_LT(balls[static_cast<size_t>(i)]->GetComponent<Rigidbody2D>()->velocity().y, -15) << "pushed by the lid";
    }
    EXPECT_NEAR(lid->transform().position().y, 8 - 4 * 1.2f, 1e-3);
}

// A kinematic bar turns a half turn and is stopped, lying flat again; balls
// waiting in three worlds then fly up at its two ends and must all meet it
// flat, however it was stopped.
TEST_F(PhysicsShardsTest, AKinematicBarStoppedTurningStandsStillInEveryWorld) {
    using Stop = void (*)(Rigidbody2D* bar);
    struct Case {
        const char* how;
        Stop stop;
    };
    const Case cases[] = {
        {"angular velocity 0", [](Rigidbody2D* bar) { bar->SetAngularVelocity(0); }},
        {"put to sleep", [](Rigidbody2D* bar) { bar->Sleep(); }},
        {"rotation fixed", [](Rigidbody2D* bar) { bar->SetFixedRotation(true); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        Fresh(1);
        const float lanes[3] = {-3.0f, 3.0f, 2.5f};
        std::vector<GameObject*> balls;
        for (int i = 0; i < 3; ++i) balls.push_back(Ball("ball" + std::to_string(i), {lanes[i], -3}, {}));
        ASSERT_EQ(shardPhysics().shardCount(), 3);
        auto* bar = Box("bar", {0, 2}, {8, 0.2f})->AddComponent<Rigidbody2D>(BodyType::Kinematic);
        bar->SetAngularVelocity(90);
        Physics(100);  // 2 s: half a turn
        c.stop(bar);
        for (GameObject* b : balls) b->GetComponent<Rigidbody2D>()->SetVelocity({0, 10});
        const std::vector<float> highest = HighestOver(balls, 60);
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE("ball " + std::to_string(i));
            EXPECT_NEAR(highest[static_cast<size_t>(i)], 2.0f - 0.1f - 0.15f, 0.2f);
            EXPECT_EQ(balls[static_cast<size_t>(i)]->GetComponent<Hits>()->hits, 1);
        }
    }
}

// Balls rattling round a spinning, drifting kinematic bar and a board that
// is moved, emptied and refilled: after every step each mirror stands exactly
// where its body does, enabled alike.
TEST_F(PhysicsShardsTest, MirrorsStandWhereTheirBodiesStandAfterEveryStep) {
    Fresh(1);
    Walls();
    std::vector<GameObject*> bricks;
    for (int c = 0; c < 5; ++c) bricks.push_back(Box("brick" + std::to_string(c), {-4.0f + 2 * c, 4}, {1, 1}));
    for (int i = 0; i < 4; ++i) Ball("ball" + std::to_string(i), {-3.0f + 2 * i, -5}, {7.0f - 3 * i, 20});
    auto* bar = Box("bar", {0, -1}, {4, 0.2f})->AddComponent<Rigidbody2D>(BodyType::Kinematic);
    bar->SetAngularVelocity(75);
    bar->SetVelocity({0.7f, 0.3f});
    ASSERT_EQ(shardPhysics().shardCount(), 4);
    int mirrorsSeen = 0;
    for (int s = 0; s < 300; ++s) {
        if (s == 50) bricks[1]->SetActive(false);
        if (s == 90) bricks[1]->SetActive(true);
        if (s == 120) bricks[3]->transform().SetPosition({2, 2, 0});
        if (s == 200) bar->SetVelocity({-0.7f, -0.3f});
        Physics(1);
        for (int k = 1; k < shardPhysics().shardCount(); ++k)
            for (b2Body* m = shardPhysics().shard(k).GetBodyList(); m; m = m->GetNext()) {
                if (!IsMirrorBody(m)) continue;
                ++mirrorsSeen;
                const b2Body* body = RecordOfBody(m)->body;
                ASSERT_EQ(m->GetPosition().x, body->GetPosition().x) << "step " << s;
                ASSERT_EQ(m->GetPosition().y, body->GetPosition().y) << "step " << s;
                ASSERT_EQ(m->GetAngle(), body->GetAngle()) << "step " << s;
                ASSERT_EQ(m->IsEnabled(), body->IsEnabled()) << "step " << s;
            }
    }
    EXPECT_EQ(mirrorsSeen, 300 * 3 * 10) << "walls, bricks and bar in each of three more worlds";
}

TEST_F(PhysicsShardsTest, QueriesAndTriggersFindEachBodyOnceWhicheverWorldHoldsIt) {
    Fresh(1);
    GameObject* wall = Box("wall", {0, 6}, {8, 1});
    std::vector<GameObject*> balls;
    for (int i = 0; i < 5; ++i) balls.push_back(Ball("ball" + std::to_string(i), {-2.0f + i, -2.0f + 0.5f * i}, {}));
    ASSERT_EQ(shardPhysics().shardCount(), 5);

    // The nearest ball up the ray lives in the fifth world.
    RaycastHit2D up = shardPhysics().Raycast({2, -6}, {0, 1}, 20, Physics2D::kAllLayers);
    ASSERT_TRUE(up);
    EXPECT_EQ(&up.collider->gameObject(), balls[4]);
    EXPECT_NEAR(up.point.y, 0.0f - 0.15f, 1e-4);
    RaycastHit2D bricksOnly = shardPhysics().Raycast({2, -6}, {0, 1}, 20, Physics2D::LayerBit(kBricks));
    ASSERT_TRUE(bricksOnly);
    EXPECT_EQ(&bricksOnly.collider->gameObject(), wall) << "mirrors of the wall do not answer twice";

    std::vector<Collider2D*> around;
    shardPhysics().OverlapCircleAll({0, 0}, 10, Physics2D::kAllLayers, around);
    EXPECT_EQ(around.size(), 6u) << "five balls and the wall, each once";
    std::vector<RaycastHit2D> swept;
    shardPhysics().BoxCastAll({0, -5}, {6, 0.5f}, 0, {0, 1}, 15, Physics2D::kAllLayers, swept);
    ASSERT_EQ(swept.size(), 6u);
    EXPECT_EQ(&swept.front().collider->gameObject(), balls[0]) << "nearest first, across the worlds";
    EXPECT_EQ(&swept.back().collider->gameObject(), wall);

    // A trigger band the balls fly through: one enter and one exit each.
    GameObject* band = Box("band", {0, 3}, {10, 1});
    band->GetComponent<BoxCollider2D>()->SetTrigger(true);
    for (GameObject* b : balls) b->GetComponent<Rigidbody2D>()->SetVelocity({0, 5});
    Physics(60);
    for (size_t i = 0; i < balls.size(); ++i) {
        SCOPED_TRACE(balls[i]->name());
        EXPECT_EQ(balls[i]->GetComponent<Hits>()->enters, 1);
        EXPECT_EQ(balls[i]->GetComponent<Hits>()->exits, 1);
        EXPECT_EQ(balls[i]->GetComponent<Hits>()->hits, i >= 3 ? 1 : 0) << "the two that started highest reach the wall";
    }
}

// The trigger pass skips a world when no dynamic body there is on a layer the
// trigger meets; it must still see balls that came to such a layer late.
TEST_F(PhysicsShardsTest, ATriggerSeesBallsInEveryWorldHoweverTheyCameToMeetIt) {
    constexpr int kBand = 13, kSeen = 11;
    struct Case {
        const char* name;
        bool colliderFirst;  // the ball's shape made before its Rigidbody2D
        bool layerLate;      // the ball moves to a layer the band meets on its way
    };
    const Case cases[] = {{"rigidbody first", false, false},
                          {"collider first", true, false},
                          {"moved onto a layer the band meets", false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh(1);
        shardPhysics().SetLayerCollision(kBand, kBalls, false);
        shardPhysics().SetLayerCollision(kSeen, kSeen, false);
        shardPhysics().SetLayerCollision(kSeen, kBalls, false);
        GameObject* band = Box("band", {0, 3}, {10, 1}, kBand);
        band->GetComponent<BoxCollider2D>()->SetTrigger(true);
        std::vector<GameObject*> balls;
        for (int i = 0; i < 3; ++i) {
            GameObject* go = GameObject::Create("ball" + std::to_string(i));
            go->SetLayer(c.layerLate ? kBalls : kSeen);
            go->transform().SetPosition({-2.0f + 2 * i, -2, 0});
            if (c.colliderFirst) go->AddComponent<CircleCollider2D>(0.15f)->SetSharedMaterial(kShardBall);
            auto* rb = go->AddComponent<Rigidbody2D>(BodyType::Dynamic);
            rb->SetGravityScale(0);
            if (!c.colliderFirst) go->AddComponent<CircleCollider2D>(0.15f)->SetSharedMaterial(kShardBall);
            go->AddComponent<Hits>();
            rb->SetVelocity({0, 5});
            balls.push_back(go);
        }
        ASSERT_EQ(shardPhysics().shardCount(), 3);
        Physics(10);
        if (c.layerLate)
            for (GameObject* b : balls) b->SetLayer(kSeen);
        Physics(60);
        for (GameObject* b : balls) {
            SCOPED_TRACE(b->name());
            EXPECT_EQ(b->GetComponent<Hits>()->enters, 1);
            EXPECT_EQ(b->GetComponent<Hits>()->exits, 1);
        }
    }
}

TEST_F(PhysicsShardsTest, ABodyThatStopsBeingDynamicIsMetByBallsInEveryWorld) {
    Fresh(1);
    GameObject* a = Ball("a", {0, -4}, {0, 10});
    GameObject* b = Ball("b", {-3, 0}, {});
    GameObject* c = Ball("c", {3, -4}, {0, 10});
    ASSERT_EQ(shardPhysics().shardCount(), 3);
    // b turns into a static brick right above a's lane.
    b->GetComponent<Rigidbody2D>()->SetBodyType(BodyType::Static);
    b->SetLayer(kBricks);
    b->transform().SetPosition({0, 0, 0});
    Physics(30);
    EXPECT_EQ(a->GetComponent<Hits>()->hits, 1);
    EXPECT_LT(a->GetComponent<Rigidbody2D>()->velocity().y, 0);
    EXPECT_EQ(c->GetComponent<Hits>()->hits, 0) << "c's lane is clear";
    b->transform().SetPosition({3, 2, 0});
    Physics(30);
    EXPECT_EQ(c->GetComponent<Hits>()->hits, 1) << "b moved into c's lane";

    // Dynamic again: it moves on its own and the balls pass through its old place.
    auto* rb = b->GetComponent<Rigidbody2D>();
    rb->SetBodyType(BodyType::Dynamic);
    rb->SetVelocity({0, 4});
    Physics(25);
    EXPECT_NEAR(b->transform().position().y, 4.0f, 1e-3);
    EXPECT_EQ(shardPhysics().bodyCount(), 3);
    EXPECT_EQ(BodiesInAllWorlds(), 3) << "no mirror left behind";
}

// Two dynamic bodies in different worlds could never meet: whenever the
// layers say they may, they must end up in one world. Two bodies fly at each
// other; the first ball opened the main world, the second one of its own.
TEST_F(PhysicsShardsTest, DynamicBodiesThatMayMeetShareAWorld) {
    struct Case {
        const char* name;
        std::function<void(GameObject*& left, GameObject*& right)> setUp;
    };
    const Case cases[] = {
        {"a new dynamic body on a layer that meets balls",
         [this](GameObject*&, GameObject*& right) {
             right->SetActive(false);
             right = Ball("puck", {3.1f, 0}, {-10, 0});
             right->SetLayer(5);
         }},
        {"balls told to meet balls", [](GameObject*&, GameObject*&) { shardPhysics().SetLayerCollision(kBalls, kBalls, true); }},
        {"a ball moved to a layer that meets balls", [](GameObject*&, GameObject*& right) { right->SetLayer(5); }},
        {"balls made once balls meet balls",
         [this](GameObject*& left, GameObject*& right) {
             shardPhysics().SetLayerCollision(kBalls, kBalls, true);
             left->SetActive(false);
             right->SetActive(false);
             left = Ball("left again", {-3, 0}, {10, 0});
             right = Ball("right again", {3.1f, 0}, {-10, 0});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh(1);
        GameObject* filler = Ball("filler", {0, -6}, {});  // takes the main world
        GameObject* left = Ball("left", {-3, 0}, {10, 0});
        // Not quite symmetric: centres that meet exactly give Box2D no normal.
        GameObject* right = Ball("right", {3.1f, 0}, {-10, 0});
        ASSERT_EQ(shardPhysics().shardCount(), 3);
        (void)filler;
        c.setUp(left, right);
        Physics(30);
        EXPECT_EQ(left->GetComponent<Hits>()->hits, 1);
        EXPECT_EQ(right->GetComponent<Hits>()->hits, 1);
        EXPECT_LT(left->GetComponent<Rigidbody2D>()->velocity().x, 0) << "bounced back";
        EXPECT_GT(right->GetComponent<Rigidbody2D>()->velocity().x, 0);
    }
    // Balls that ignore balls again may spread out again: new ones do.
    shardPhysics().SetLayerCollision(kBalls, kBalls, false);
}

TEST_F(PhysicsShardsTest, DestroyedBodiesLeaveNoMirrorInAnyWorld) {
    Fresh(2);
    Walls();
    std::vector<GameObject*> all;
    for (int i = 0; i < 6; ++i) all.push_back(Ball("ball" + std::to_string(i), {-2.0f + i * 0.5f, 0}, {3, 7}));
    for (int i = 0; i < 4; ++i) all.push_back(Box("brick" + std::to_string(i), {-3.0f + 2 * i, 4}, {1, 1}));
    ASSERT_EQ(shardPhysics().shardCount(), 3);
    // 4 walls + 4 bricks in the main world and mirrored in two more, plus 6 balls.
    EXPECT_EQ(BodiesInAllWorlds(), 8 * 3 + 6);
    Step(30);
    for (GameObject* go : all) GameObject::Destroy(go);
    Step(2);
    EXPECT_EQ(shardPhysics().bodyCount(), 4);
    EXPECT_EQ(BodiesInAllWorlds(), 4 * 3);
}

}  // namespace
}  // namespace bv::test
