// A ball's flight: the first ball home fixes the landing point and leaves,
// the others glide there and are counted, the last arrival ends the turn,
// and the spinner throws a ball back up.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "actors/BallControll.h"
#include "aim/VolleyFixture.h"
#include "board/PlayGameControll.h"
#include "platform/engine/GameObject.h"
#include "platform/physics/Collider2D.h"
#include "platform/physics/Rigidbody2D.h"
#include "platform/render/TextRenderer.h"
#include "scenes/SceneData.h"

namespace bv::test {
namespace {

// Puts the controller straight into mid-volley, so each test can launch balls from chosen points
// and speeds without aiming or shooting.
class BallFlightTest : public VolleyFixture {
protected:
    // The controller as a one-ball volley in the air leaves it.
    void VolleyInAir(int launched) {
        // Two things share a name: `c->ballEnd` is the controller's flag, while
        // BallControll::ballEnd counts balls that are home. The counters are static and outlive a
        // volley, so without the reset the next one would start from the old count.
        c->endTurn = false;
        c->ballEnd = false;
        c->shotBall = false;
        c->ballShooted = launched;
        c->totalBallNow = launched;
        BallControll::ballEnd = 0;
        BallControll::ballEndShow = 0;
    }
};

// The ball falls straight down from x = 1.3, so the landing point must keep that x.
TEST_F(BallFlightTest, SingleBallLandingFixesTheLaunchPointAndEndsTheTurn) {
    ASSERT_NE(Open(1), nullptr);
    VolleyInAir(1);
    BallControll* ball = Launch({1.3f, -5.0f}, {0, -8});
    ASSERT_TRUE(StepUntil([&] { return !ball->gameObject().activeSelf(); }, 120)) << "the ball never landed";

    EXPECT_NEAR(BallControll::posEnd.x, 1.3f, 1e-4f);
    // Compared exactly, unlike x: the height is the launch line itself, not the spot where the
    // ball happened to stop.
    EXPECT_EQ(BallControll::posEnd.y, scene::kLaunchY);
    EXPECT_EQ(c->posBallFirst, BallControll::posEnd);
    ASSERT_NE(c->ballImageEnd, nullptr);
    EXPECT_TRUE(c->ballImageEnd->activeSelf());
    EXPECT_NEAR(c->ballImageEnd->transform().position().x, 1.3f, 1e-4f);
    EXPECT_EQ(c->txtSllBallEnd->text, "x1");
    EXPECT_EQ(BallControll::ballEnd, 1);
    EXPECT_EQ(turnEnds, 1);
    EXPECT_TRUE(c->ballEnd);
}

// Equal speeds from heights -5, -4 and -3 make the balls land in the order of their names, about
// an eighth of a second apart (1 unit at 8 units a second).
TEST_F(BallFlightTest, LaterBallsGlideToTheLandingPointAndAreCounted) {
    ASSERT_NE(Open(3), nullptr);
    VolleyInAir(3);
    BallControll* first = Launch({-2.0f, -5.0f}, {0, -8});
    BallControll* second = Launch({2.0f, -4.0f}, {0, -8});
    BallControll* third = Launch({3.5f, -3.0f}, {0, -8});
    ASSERT_TRUE(StepUntil([&] { return !first->gameObject().activeSelf(); }, 120));
    EXPECT_NEAR(BallControll::posEnd.x, -2.0f, 1e-4f);
    EXPECT_EQ(c->txtSllBallEnd->text, "x1");

    // The second lands and glides at 20 units a second, never faster.
    ASSERT_TRUE(StepUntil([&] { return second->end; }, 120));
    EXPECT_EQ(turnEnds, 0);
    Vector2 last = second->transform().position().xy();
    while (second->gameObject().activeSelf()) {
        Step();
        const Vector2 now = second->transform().position().xy();
        // At 60 steps a second the limit is 20 / 60, about 0.333 units a step; the small addition
        // absorbs float rounding.
        EXPECT_LE(Vector2::Distance(now, last), BallControll::kGlideSpeed / 60.0f + 1e-3f);
        last = now;
    }
    EXPECT_EQ(c->txtSllBallEnd->text, "x2");
    EXPECT_EQ(BallControll::ballEnd, 2);
    EXPECT_EQ(turnEnds, 0) << "the turn ended before the last ball was home";

    ASSERT_TRUE(StepUntil([&] { return !third->gameObject().activeSelf(); }, 240));
    EXPECT_EQ(c->txtSllBallEnd->text, "x3");
    EXPECT_EQ(BallControll::ballEnd, 3);
    EXPECT_EQ(turnEnds, 1);
    EXPECT_NEAR(BallControll::posEnd.x, -2.0f, 1e-4f) << "later balls moved the landing point";
}

// Two balls in flight show that the turn ends once for the volley and not once per ball.
TEST_F(BallFlightTest, TurnEndsOnceWithTheSpeedBackAfterBothSpeedUps) {
    ASSERT_NE(Open(2), nullptr);
    VolleyInAir(2);
    BallControll* a = Launch({-1.0f, 0.0f}, {0, 6});
    BallControll* b = Launch({1.0f, 0.0f}, {0, 6});
    PlayGameControll::eventX2.Raise();
    PlayGameControll::eventX2.Raise();
    // Set by hand to the factor that two doublings make, 2 x 2 = 4, so the check after the turn
    // can see it put back. The balls themselves go from 6 to 12 to 24.
    BallControll::duplicate = BallControll::DEFAULT_ * 4;
    EXPECT_NEAR(a->rgb->velocity().y, 24, 1e-3f);
    ASSERT_TRUE(WaitTurnEnds(1, 600));
    EXPECT_FALSE(a->gameObject().activeSelf());
    EXPECT_FALSE(b->gameObject().activeSelf());
    EXPECT_EQ(BallControll::duplicate, 0.8f);
    // Leaves time for a second, unwanted turn end to show up before counting.
    Step(120);
    EXPECT_EQ(turnEnds, 1);
    EXPECT_EQ(PlayGameControll::eventX2.SubscriberCount(), 0) << "a ball home still listens to the speed-up";
    EXPECT_EQ(PlayGameControll::eventBallComeBack.SubscriberCount(), 0);
}

// The launch speed is about 42.4, and three doublings would ask for about 339. The equal
// components afterwards show the ball still flies at 45 degrees.
TEST_F(BallFlightTest, SpeedUpIsCappedSoNoStepOutrunsTheWalls) {
    ASSERT_NE(Open(1), nullptr);
    VolleyInAir(1);
    BallControll* ball = Launch({0.0f, -1.0f}, {30, 30});
    for (int i = 0; i < 3; ++i) PlayGameControll::eventX2.Raise();
    EXPECT_NEAR(ball->rgb->velocity().Magnitude(), BallControll::kMaxSpeed, 1e-2f);
    EXPECT_NEAR(ball->rgb->velocity().x, ball->rgb->velocity().y, 1e-3f);
}

TEST_F(BallFlightTest, SpinnerSendsEveryBallUpAtTwentyFiveToThirtyFive) {
    ASSERT_NE(Open(1), nullptr);
    GameObject* spinner = GameObject::Create("TestSpinner");
    spinner->SetLayer(scene::kLayerSpinner);
    spinner->transform().SetPosition({0, 0, 0});
    spinner->AddComponent<BoxCollider2D>(Vector2{1, 1})->SetTrigger(true);
    Step();

    std::set<bool> sides;
    // Three fifths of 200 is 120; a share of 2/5 would give about 80 and an even split about 100,
    // both under the lower bound of 108.
    int left = 0;
    constexpr int kShots = 200;
    for (int shot = 0; shot < kShots; ++shot) {
        VolleyInAir(1);
        BallControll* ball = Launch({0.0f, -3.0f}, {0, 8});
        // 20 separates the two states: the ball arrives at 8, and the slowest allowed throw, 25 on
        // both axes, has a speed of about 35.4.
        ASSERT_TRUE(StepUntil([&] { return ball->rgb->velocity().Magnitude() > 20; }, 60)) << "shot " << shot;
        const Vector2 v = ball->rgb->velocity();
        EXPECT_GE(std::fabs(v.x), 25.0f);
        EXPECT_LE(std::fabs(v.x), 35.0f);
        EXPECT_GE(v.y, 25.0f);
        EXPECT_LE(v.y, 35.0f);
        sides.insert(v.x > 0);
        left += v.x < 0 ? 1 : 0;
        // Taken back by hand so that no thrown ball is left flying into the next shot.
        ball->gameObject().SetActive(false);
    }
    EXPECT_EQ(sides.size(), 2u) << "the throws all went the same way";
    // Three in five go left: 120 of 200, give or take the draw (2/5 or 1/2 would be far off).
    EXPECT_GE(left, 108);
    EXPECT_LE(left, 132);
}

// The subscriber counts show that a ball's subscriptions follow its active state. One left behind
// would let a ball out of play react to the speed-up, and would double the reaction once it is
// lent again.
TEST_F(BallFlightTest, InactiveBallIgnoresTheVolleyEvents) {
    ASSERT_NE(Open(1), nullptr);
    VolleyInAir(1);
    BallControll* ball = Launch({0.0f, 0.0f}, {0, 5});
    EXPECT_EQ(PlayGameControll::eventX2.SubscriberCount(), 1);
    // A board clear takes the ball back mid-flight.
    ball->gameObject().SetActive(false);
    EXPECT_EQ(PlayGameControll::eventX2.SubscriberCount(), 0);
    EXPECT_EQ(PlayGameControll::eventBallComeBack.SubscriberCount(), 0);
    // Lent again, it listens once, not twice.
    Launch({0.0f, 0.0f}, {0, 5});
    EXPECT_EQ(PlayGameControll::eventX2.SubscriberCount(), 1);
}

}  // namespace
}  // namespace bv::test
