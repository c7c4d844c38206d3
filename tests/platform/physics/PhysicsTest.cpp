// The physics runtime over Box2D: bounces, layers, triggers, casts, contacts
// and the transform/body link. Every case runs twice: with the dynamic bodies
// in one Box2D world, and with each ball in a world of its own (the way big
// volleys run), where everything must behave the same.
#include <cmath>
#include <map>
#include <string>

#include "platform/engine/Behaviour.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Runtime.h"
#include "platform/physics/Collider2D.h"
#include "platform/physics/Collision2D.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody2D.h"
#include "support/RuntimeFixture.h"

namespace bv::test {
namespace {

// Every ball that Ball makes carries this material. The 10000-step speed test depends on it,
// because a bounce that cost speed would add up over hundreds of wall hits.
constexpr PhysicsMaterial2D kBall{1.0f, 0.0f};

// Tallies callbacks by the other object's name, so objects sharing a name share a count. Reading a
// count with [] inserts a zero entry for a missing name, so checks with empty() or against a whole
// map have to come before any [] read on that map.
class Counter : public Behaviour {
public:
    std::map<std::string, int> enters, exits, hits;
    // Seen from the object that carries the Counter. It keeps its earlier value when a collision
    // reports no contact points, so it means something only after a hit that had some.
    Vector2 lastNormal;

protected:
    void OnTriggerEnter2D(Collider2D& other) override { ++enters[other.gameObject().name()]; }
    void OnTriggerExit2D(Collider2D& other) override { ++exits[other.gameObject().name()]; }
    void OnCollisionEnter2D(const Collision2D& c) override {
        ++hits[c.gameObject->name()];
        if (c.contactCount > 0) lastNormal = c.contacts[0].normal;
    }
};

// The int parameter is the shard capacity, meaning how many dynamic bodies one Box2D world takes.
// Each TEST_P body therefore runs once per value listed at the end of the file, and its
// expectations must not depend on which world a ball landed in.
class PhysicsTest : public RuntimeFixture, public ::testing::WithParamInterface<int> {
protected:
    // The base class goes first because it brings up the runtime whose physics is configured here.
    // Tests that loop over cases call TearDown and SetUp themselves, and through this override
    // each new runtime gets the same capacity again before any object exists.
    void SetUp() override {
        RuntimeFixture::SetUp();
        Runtime::Get().physics().SetShardCapacity(GetParam());
    }
    // Without a Rigidbody2D the box is a static body. The layer and position are set before the
    // collider is added, so the shape never exists on another layer or at the origin.
    GameObject* Box(const char* name, Vector2 at, Vector2 size, int layer = 0, Transform* parent = nullptr) {
        GameObject* go = GameObject::Create(name, true, parent);
        go->SetLayer(layer);
        go->transform().SetPosition({at.x, at.y, 0});
        go->AddComponent<BoxCollider2D>(size);
        return go;
    }
    // Gravity is off and rotation fixed, so a ball flies in a straight line at constant speed
    // until it hits something. That lets the tests work out positions by hand. Its radius is 0.15,
    // so it touches a face when its centre is still 0.15 away.
    GameObject* Ball(const char* name, Vector2 at, Vector2 velocity, int layer = 9) {
        GameObject* go = GameObject::Create(name);
        go->SetLayer(layer);
        go->transform().SetPosition({at.x, at.y, 0});
        auto* rb = go->AddComponent<Rigidbody2D>(BodyType::Dynamic);
        rb->SetGravityScale(0);
        rb->SetFixedRotation(true);
        auto* c = go->AddComponent<CircleCollider2D>(0.15f);
        c->SetSharedMaterial(kBall);
        rb->SetVelocity(velocity);
        return go;
    }
    // The inner faces lie exactly at plus and minus half. With half = 4 the top wall is centred at
    // 4.5 and 1 thick, so it starts at 4, and it is 10 long, so it overlaps the side walls and
    // leaves no gap at the corners.
    void Walls(float half) {
        Box("top", {0, half + 0.5f}, {2 * half + 2, 1});
        Box("bottom", {0, -half - 0.5f}, {2 * half + 2, 1});
        Box("left", {-half - 0.5f, 0}, {1, 2 * half + 2});
        Box("right", {half + 0.5f, 0}, {1, 2 * half + 2});
    }
};

// Neither side has a Rigidbody2D, and Box2D makes no contacts between two static bodies, so these
// overlaps have to be found by the engine's own trigger pass. The zone covers x from -1.5 to 1.5;
// brickA spans -1.45 to -0.55, brickB 0.55 to 1.45, and farBrick starts at 4.55.
TEST_P(PhysicsTest, AStaticTriggerNoticesEachStaticBoxOnceWhileTheyStayOverlapped) {
    GameObject* blast = Box("blast", {0, 0}, {3, 1}, 13);
    blast->GetComponent<BoxCollider2D>()->SetTrigger(true);
    auto* counter = blast->AddComponent<Counter>();
    Box("brickA", {-1, 0}, {0.9f, 0.9f}, 10)->AddComponent<Counter>();
    auto* b = Box("brickB", {1, 0}, {0.9f, 0.9f}, 10)->AddComponent<Counter>();
    Box("farBrick", {5, 0}, {0.9f, 0.9f}, 10);
    Step(100);
    // Comparing the whole map also shows that farBrick never entered and that 100 steps of overlap
    // still count as one enter.
    EXPECT_EQ(counter->enters, (std::map<std::string, int>{{"brickA", 1}, {"brickB", 1}}));
    EXPECT_EQ(b->enters["blast"], 1) << "both sides hear of the overlap";
    EXPECT_TRUE(counter->exits.empty());

    // Leaving and coming back is a new overlap.
    GameObject* a = GameObject::Find("brickA");
    a->transform().SetPosition({-4, 0, 0});
    Step(2);
    EXPECT_EQ(counter->exits["brickA"], 1);
    a->transform().SetPosition({-1, 0, 0});
    Step(2);
    EXPECT_EQ(counter->enters["brickA"], 2);
}

TEST_P(PhysicsTest, TriggersRespectTheCollisionMatrix) {
    Runtime::Get().physics().SetLayerCollision(13, 10, false);
    GameObject* blast = Box("blast", {0, 0}, {3, 1}, 13);
    blast->GetComponent<BoxCollider2D>()->SetTrigger(true);
    auto* counter = blast->AddComponent<Counter>();
    // The brick lies wholly inside the zone, so only the layer matrix can keep the count empty.
    Box("brick", {0, 0}, {0.9f, 0.9f}, 10);
    Step(5);
    EXPECT_TRUE(counter->enters.empty());
}

// Looks the world up on every call, since the case loops replace the runtime; a reference kept
// from one case would not be valid in the next.
PhysicsWorld& physics() { return Runtime::Get().physics(); }

// Checks that the matrix and the layers as they stand when the bodies meet decide the outcome,
// whether they were set before the first step or changed after it. The hooks are plain function
// pointers, so their lambdas cannot capture anything and have to reach the world through
// physics().
TEST_P(PhysicsTest, TheLayerMatrixDecidesWhatMeetsHoweverManyLayersAreInUse) {
    using Hook = void (*)(GameObject* ball);
    struct Case {
        const char* what;
        bool meets;
        Hook before;  // after the objects exist, before the first step
        Hook midway;  // after the first step: Box2D holds a contact for the pair by then
    };
    const Case cases[] = {
        {"layers that meet", true, nullptr, nullptr},
        {"a pair the matrix keeps apart", false, [](GameObject*) { physics().SetLayerCollision(9, 16, false); },
         nullptr},
        {"the matrix changed with a contact pending", false, nullptr,
         [](GameObject*) { physics().SetLayerCollision(9, 16, false); }},
        {"the matrix opened again", true, [](GameObject*) { physics().SetLayerCollision(9, 16, false); },
         [](GameObject*) { physics().SetLayerCollision(9, 16, true); }},
        {"the ball moved to a layer the wall ignores", false,
         [](GameObject*) { physics().SetLayerCollision(5, 16, false); }, [](GameObject* b) { b->SetLayer(5); }},
        {"the ball moved back to a layer that meets", true,
         [](GameObject* b) {
             physics().SetLayerCollision(5, 16, false);
             b->SetLayer(5);
         },
         [](GameObject* b) { b->SetLayer(9); }},
    };
    for (bool manyLayers : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (manyLayers ? ", more than 16 layers in use" : ""));
            // A new runtime for each case, so that matrix changes and bodies from the case before
            // do not carry over.
            TearDown();
            SetUp();
            // Far-away static boxes, one per layer: past 16 layers Box2D's bits run out.
            if (manyLayers)
                for (int layer = 0; layer < 20; ++layer) Box("spare", {50.0f + 2 * layer, 50}, {1, 1}, layer);
            Box("wall", {3, 0}, {1, 6}, 16);
            // The ball's edge starts at 2.35, 0.15 short of the wall's face at 2.5, and moves 0.02
            // a step. After one step it is near but not touching, which is when the midway hook
            // runs.
            GameObject* ball = Ball("ball", {2.2f, 0}, {1, 0});
            if (c.before) c.before(ball);
            physics().Step(0.02f);
            if (c.midway) c.midway(ball);
            for (int i = 0; i < 100; ++i) physics().Step(0.02f);
            // Confirms that the second round really ran with the other way of filtering; otherwise
            // it would merely repeat the first.
            EXPECT_EQ(physics().exactLayerFilter(), manyLayers);
            // The 101 steps cover 2.02 s. A ball that passes ends near 2.2 + 2.02 = 4.22, beyond
            // the wall's far face at 3.5, while one that bounces turns back at about 2.35 and ends
            // well below its start.
            const float x = ball->transform().position().x;
            if (c.meets) EXPECT_LT(x, 2.2f) << "bounced off the wall";
            else EXPECT_GT(x, 3.5f) << "went through the wall";
        }
    }
}

// The trigger pass may be skipped while nothing changes, and each case makes one kind of change
// that must set it going again. If a change went unnoticed, the counts would stay at the values
// from before it.
TEST_P(PhysicsTest, TheTriggerPassSparesStillPairsYetMissesNoChange) {
    using Change = void (*)(GameObject* zone, GameObject* brick);
    struct Case {
        const char* what;
        Change change;
        // Totals as the zone counts them, including the enter from before the change. Switching
        // the collider off and on between steps gives 2 enters and 0 exits: the overlap starts
        // afresh, but no exit is reported for the old one.
        int brickEnters, brickExits, lateEnters;
    };
    const Case cases[] = {
        {"nothing changes", nullptr, 1, 0, 0},
        {"the brick leaves", [](GameObject*, GameObject* b) { b->transform().SetPosition({6, 0, 0}); }, 1, 1, 0},
        {"the zone leaves", [](GameObject* z, GameObject*) { z->transform().SetPosition({-8, 0, 0}); }, 1, 1, 0},
        {"the board under the brick moves",
         [](GameObject*, GameObject* b) { b->transform().parent()->SetPosition({0, 5, 0}); }, 1, 1, 0},
        {"another brick comes in",
         [](GameObject*, GameObject*) { GameObject::Find("late")->transform().SetPosition({-0.5f, 0, 0}); }, 1, 0, 1},
        {"the brick's collider goes off and on in place",
         [](GameObject*, GameObject* b) {
             b->GetComponent<BoxCollider2D>()->SetEnabled(false);
             b->GetComponent<BoxCollider2D>()->SetEnabled(true);
         },
         2, 0, 0},
        {"the brick moves to a layer the zone ignores", [](GameObject*, GameObject* b) { b->SetLayer(11); }, 1, 1, 0},
        {"the matrix stops the pair",
         [](GameObject*, GameObject*) { Runtime::Get().physics().SetLayerCollision(13, 10, false); }, 1, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        // Done before the zone exists, so that in the layer case the brick's SetLayer is the only
        // thing that changes.
        Runtime::Get().physics().SetLayerCollision(13, 11, false);
        GameObject* zone = Box("zone", {0, 0}, {3, 1}, 13);
        zone->GetComponent<BoxCollider2D>()->SetTrigger(true);
        auto* counter = zone->AddComponent<Counter>();
        GameObject* board = GameObject::Create("board");
        // The board stands at the origin, so the brick's place is the same with or without the
        // parent. Moving the board to y = 5 later carries the brick out of the zone without
        // touching the brick's own transform.
        GameObject* brick = Box("brick", {0.5f, 0}, {0.9f, 0.9f}, 10, &board->transform());
        Box("late", {6, 3}, {0.9f, 0.9f}, 10);
        Step(30);
        ASSERT_EQ(counter->enters["brick"], 1);
        // Nothing moved for many steps: passes were skipped, not run.
        const uint64_t skipped = Runtime::Get().physics().skippedTriggerPasses();
        Step(30);
        EXPECT_GT(Runtime::Get().physics().skippedTriggerPasses(), skipped);
        if (c.change) c.change(zone, brick);
        Step(30);
        EXPECT_EQ(counter->enters["brick"], c.brickEnters);
        EXPECT_EQ(counter->exits["brick"], c.brickExits);
        EXPECT_EQ(counter->enters["late"], c.lateEnters);
    }
}

// The moving ball forces the trigger pass to run while the zone and the brick stay put. The pass
// must then reuse its earlier verdict for the still pair, which the kept-verdict counter shows,
// and still notice the ball coming and going.
TEST_P(PhysicsTest, AStillTriggerStillNoticesBallsFlyingThroughIt) {
    Runtime::Get().physics().SetLayerCollision(9, 10, false);  // the ball flies through the brick
    GameObject* zone = Box("zone", {0, 0}, {3, 1}, 13);
    zone->GetComponent<BoxCollider2D>()->SetTrigger(true);
    auto* counter = zone->AddComponent<Counter>();
    Box("brick", {0.5f, 0}, {0.9f, 0.9f}, 10);
    Ball("ball", {-3, 0.2f}, {4, 0});
    Step(120);
    EXPECT_EQ(counter->enters["ball"], 1);
    EXPECT_EQ(counter->exits["ball"], 1);
    EXPECT_EQ(counter->enters["brick"], 1) << "the still pair keeps its overlap while the ball moves";
    EXPECT_EQ(counter->exits["brick"], 0);
    EXPECT_GT(Runtime::Get().physics().keptTriggerVerdicts(), 0u);
}

TEST_P(PhysicsTest, ABallWithBounciness1InAClosedBoxKeepsItsSpeed) {
    Walls(4);
    GameObject* ball = Ball("ball", {0.3f, -1.1f}, {7.3f, 5.1f});
    auto* rb = ball->GetComponent<Rigidbody2D>();
    const float start = rb->velocity().Magnitude();
    // 200 s of simulated flight at about 8.9 units a second, the length of (7.3, 5.1). The ball
    // covers some 0.18 a step against walls 1 thick, and the position check at the end shows that
    // it never got out.
    for (int i = 0; i < 10000; ++i) Runtime::Get().physics().Step(0.02f);
    const float end = rb->velocity().Magnitude();
    EXPECT_NEAR(end, start, start * 0.01f);
    Vector2 p = ball->transform().position().xy();
    EXPECT_LT(std::fabs(p.x), 4.0f);
    EXPECT_LT(std::fabs(p.y), 4.0f);
}

TEST_P(PhysicsTest, BallsOnAnIgnoredLayerPairPassThroughEachOther) {
    // Set before the balls are made. Dynamic bodies that may meet have to share a world, so only
    // with this pair off can a capacity of 1 put each ball in its own.
    Runtime::Get().physics().SetLayerCollision(9, 9, false);
    GameObject* a = Ball("a", {-2, 0}, {5, 0});
    GameObject* b = Ball("b", {2, 0}, {-5, 0});
    auto* ca = a->AddComponent<Counter>();
    Step(60);
    EXPECT_GT(a->transform().position().x, 2.0f);
    EXPECT_LT(b->transform().position().x, -2.0f);
    EXPECT_TRUE(ca->hits.empty());
}

TEST_P(PhysicsTest, SolidContactsReachBothSidesAfterTheStepWithNormalsFacingEachSide) {
    Box("wall", {3, 0}, {1, 6}, 16);
    GameObject* ball = Ball("ball", {0, 0}, {6, 0});
    auto* ballSide = ball->AddComponent<Counter>();
    auto* wallSide = GameObject::Find("wall")->AddComponent<Counter>();
    // The assertion stops the test if there is no hit within 120 steps, since the normals read
    // below would then mean nothing.
    ASSERT_TRUE(StepUntil([&] { return !ballSide->hits.empty(); }, 120));
    EXPECT_EQ(ballSide->hits["wall"], 1);
    EXPECT_EQ(wallSide->hits["ball"], 1);
    EXPECT_NEAR(ballSide->lastNormal.x, -1, 1e-4) << "the ball's normal points out of the wall";
    EXPECT_NEAR(wallSide->lastNormal.x, 1, 1e-4);
    Step(2);
    EXPECT_LT(ball->GetComponent<Rigidbody2D>()->velocity().x, 0) << "bounced back";
}

TEST_P(PhysicsTest, InactiveObjectsGetNoCallbacksAndLeaveTheWorld) {
    GameObject* wall = Box("wall", {3, 0}, {1, 6});
    GameObject* ball = Ball("ball", {0, 0}, {6, 0});
    auto* ballSide = ball->AddComponent<Counter>();
    wall->SetActive(false);
    Step(60);
    EXPECT_TRUE(ballSide->hits.empty());
    // The wall fills x from 2.5 to 3.5, so a centre beyond 4 means the ball is clear of it. The
    // text after << is printed on failure and so describes the fault, not the expected result.
    EXPECT_GT(ball->transform().position().x, 4.0f) << "an inactive wall still blocks";
}

TEST_P(PhysicsTest, RaycastReturnsTheHitPointAndTheWallNormalAndHonoursTheMask) {
    Box("wall", {0, 5}, {10, 1}, 16);
    Box("brick", {0, 2}, {1, 1}, 10);
    // The brick's lower face at y = 1.5 is nearer than the wall's at 4.5. The mask for layer 16
    // must look through the brick, the unmasked ray below must stop at it, and a ray of length 1
    // reaches neither.
    RaycastHit2D hit = Physics2D::Raycast({0, 0}, {0, 1}, 100, Physics2D::LayerBit(16));
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit.collider->gameObject().name(), "wall");
    EXPECT_NEAR(hit.point.y, 4.5f, 1e-4);
    EXPECT_NEAR(hit.normal.y, -1, 1e-5);
    EXPECT_NEAR(hit.distance, 4.5f, 1e-4);
    RaycastHit2D first = Physics2D::Raycast({0, 0}, {0, 1}, 100);
    ASSERT_TRUE(first);
    EXPECT_EQ(first.collider->gameObject().name(), "brick");
    EXPECT_FALSE(Physics2D::Raycast({0, 0}, {0, -1}, 100));
    EXPECT_FALSE(Physics2D::Raycast({0, 0}, {0, 1}, 1.0f)) << "too short to reach";
}

TEST_P(PhysicsTest, BoxCastOfLengthZeroReturnsEverythingOverlappingTheBox) {
    for (int i = 0; i < 9; ++i) Box("cell", {i * 1.1f - 4.4f, 0}, {1, 1}, 10);
    Box("above", {0, 1.1f}, {1, 1}, 10);
    // The box spans x from -5 to 5 and covers all nine cells, whose outer edges are at plus and
    // minus 4.9. Its top at 0.25 stays below the box above, which starts at 0.6.
    auto row = Physics2D::BoxCastAll({0, 0}, {10, 0.5f}, 0, {0, 0}, 0, Physics2D::LayerBit(10));
    EXPECT_EQ(row.size(), 9u);
    auto swept = Physics2D::BoxCastAll({0, -3}, {0.5f, 0.5f}, 0, {0, 1}, 10, Physics2D::LayerBit(10));
    // Only the middle cell and the box above it lie in the path, as the neighbouring cells begin
    // 0.6 from the centre line and the cast box reaches 0.25. It starts with its top at -2.75 and
    // meets the cell's underside at -0.5, hence 2.25.
    ASSERT_EQ(swept.size(), 2u);
    EXPECT_LT(swept[0].distance, swept[1].distance);
    EXPECT_NEAR(swept[0].distance, 2.25f, 0.02f);
}

TEST_P(PhysicsTest, MovingAParentMovesItsChildrensBodiesBeforeTheNextStep) {
    GameObject* root = GameObject::Create("board");
    Box("brick", {0, 3}, {1, 1}, 10, &root->transform());
    // The brick goes from y = 3 to 1.5, which puts its lower face at 1.0. A body left behind would
    // be hit at 2.5 instead.
    root->transform().SetPosition({0, -1.5f, 0});
    Step();
    RaycastHit2D hit = Physics2D::Raycast({0, 0}, {0, 1}, 100);
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit.point.y, 1.0f, 1e-4) << "the brick's body must follow the board root";
}

TEST_P(PhysicsTest, ASleepingBodyStopsUntilWoken) {
    GameObject* ball = Ball("ball", {0, 0}, {3, 0});
    auto* rb = ball->GetComponent<Rigidbody2D>();
    Step(5);
    rb->Sleep();
    Vector2 at = ball->transform().position().xy();
    Step(30);
    EXPECT_EQ(ball->transform().position().xy(), at);
    EXPECT_FALSE(rb->IsAwake());
    rb->WakeUp();
    // A velocity is given anew after waking, so the test does not rely on the old one surviving
    // the sleep.
    rb->SetVelocity({3, 0});
    Step(30);
    EXPECT_GT(ball->transform().position().x, at.x + 1);
}

TEST_P(PhysicsTest, TrianglePolygonsAndEdgesCollide) {
    GameObject* tri = GameObject::Create("tri");
    tri->transform().SetPosition({0, 3, 0});
    tri->AddComponent<PolygonCollider2D>(std::vector<Vector2>{{-0.5f, -0.5f}, {0.5f, -0.5f}, {-0.5f, 0.5f}});
    GameObject* floor = GameObject::Create("floor");
    floor->AddComponent<EdgeCollider2D>(std::vector<Vector2>{{-5, -2}, {5, -2}});
    RaycastHit2D up = Physics2D::Raycast({0.4f, 0}, {0, 1}, 10);
    ASSERT_TRUE(up);
    EXPECT_NEAR(up.point.y, 2.5f, 1e-4);
    // The slanted side runs from (0.5, 2.5) to (-0.5, 3.5), that is y = 3 - x, so at x = 0.4 the
    // ray from above meets it at 2.6. A bounding box would have answered 3.5.
    RaycastHit2D slope = Physics2D::Raycast({0.4f, 5}, {0, -1}, 10);
    ASSERT_TRUE(slope);
    EXPECT_NEAR(slope.point.y, 2.6f, 1e-4) << "the hypotenuse, not the bounding box";
    RaycastHit2D down = Physics2D::Raycast({3, 0}, {0, -1}, 10);
    ASSERT_TRUE(down);
    EXPECT_NEAR(down.point.y, -2, 1e-4);
    EXPECT_NEAR(down.normal.y, 1, 1e-5);
}

INSTANTIATE_TEST_SUITE_P(Worlds, PhysicsTest, ::testing::Values(PhysicsWorld::kDefaultShardCapacity, 1),
                         [](const ::testing::TestParamInfo<int>& p) {
                             // GoogleTest needs a distinct name for each value, which holds as
                             // long as the default capacity is not 1 itself.
                             return std::string(p.param == 1 ? "AWorldPerBall" : "OneWorld");
                         });

}  // namespace
}  // namespace bv::test
