// The stall rule: every fifth solid contact nudges a too-small velocity
// component to 1 unit/s, so no ball bounces level or plumb forever.
#include <gtest/gtest.h>

#include "actors/BallControll.h"
#include "aim/VolleyFixture.h"
#include "board/PlayGameControll.h"
#include "platform/engine/GameObject.h"
#include "platform/physics/Rigidbody2D.h"

namespace bv::test {
namespace {

struct StallCase {
    Vector2 in;
    Vector2 out;
};

TEST(BallStallRule, FixesSmallComponentsFromTheVelocityRead) {
    const StallCase cases[] = {
        {{0.3f, 12}, {1, 12}},        // small positive x
        {{10, -0.2f}, {10, -1}},      // small negative y
        {{0, 0.2f}, {0, 1}},          // both small: the vertical fix keeps the read x
        {{0, 5}, {-1, 5}},            // x exactly 0: the second rule wins
        {{-0.3f, -7}, {-1, -7}},      // small negative x
        {{3, 0}, {3, -1}},            // y exactly 0: the last rule wins
        {{0.49f, 0.49f}, {0.49f, 1}}, // both small, positive
        {{0, 0}, {0, -1}},            // at rest: falls
        {{0.5f, 3}, {0.5f, 3}},       // the limits themselves are left alone
        {{-0.5f, -0.5f}, {-0.5f, -0.5f}},
        {{8, 9}, {8, 9}},
    };
    for (const StallCase& k : cases) {
        const Vector2 got = BallControll::StallRule(k.in);
        EXPECT_EQ(got, k.out) << "in (" << k.in.x << ", " << k.in.y << ") got (" << got.x << ", " << got.y << ")";
    }
}

TEST(BallStallRule, SpeedCapKeepsTheDirection) {
    const Vector2 fast = BallControll::CapSpeed({60, 80});
    EXPECT_NEAR(fast.Magnitude(), BallControll::kMaxSpeed, 1e-3f);
    EXPECT_NEAR(fast.x / fast.y, 0.75f, 1e-5f);
    EXPECT_EQ(BallControll::CapSpeed({30, 39}), (Vector2{30, 39}));
    static_assert(BallControll::kMaxSpeed * 0.02f < 2.0f, "a step must stay under Box2D's translation limit");
}

class BallStallInFlight : public VolleyFixture {};

// A ball that bounces off the top wall with a small x gets the rule only
// when that contact is its fifth; it reads the velocity after the bounce.
TEST_F(BallStallInFlight, AppliesOnlyOnEveryFifthContact) {
    ASSERT_NE(Open(5), nullptr);
    struct Case {
        int contactsBefore;
        float expectVx;
    };
    for (const Case k : {Case{4, 1.0f}, Case{3, 0.3f}, Case{9, 1.0f}, Case{0, 0.3f}}) {
        BallControll* ball = Launch({-1.0f, 4.6f}, {0.3f, 12});
        ball->touch = k.contactsBefore;
        ASSERT_TRUE(StepUntil([&] { return ball->rgb->velocity().y < 0; }, 60)) << "never reached the top";
        const Vector2 v = ball->rgb->velocity();
        EXPECT_NEAR(v.x, k.expectVx, 1e-3f) << "contacts before: " << k.contactsBefore;
        EXPECT_NEAR(v.y, -12, 1e-2f);
        EXPECT_EQ(ball->touch, k.contactsBefore + 1);
        ball->gameObject().SetActive(false);
    }
}

}  // namespace
}  // namespace bv::test
