// Firing a volley: launch spacing, the two speed-ups, and the recall.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "actors/BallControll.h"
#include "aim/VolleyFixture.h"
#include "board/PlayGameControll.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"
#include "platform/physics/Collider2D.h"
#include "platform/physics/Rigidbody2D.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/TextRenderer.h"
#include "scenes/SceneData.h"

namespace bv::test {
namespace {

// Fires whole volleys frame by frame and compares the balls in the air with the controller's own
// counters. A case opens a level with a chosen ball count, fires, then steps until the state it
// needs appears, with a frame cap so that a stuck volley fails instead of hanging. The speed
// factor, the landing point and the count of balls home are statics of BallControll, shared by all
// balls, and some cases write them directly to set up a situation. The fixture's turnEnds adds up
// over the whole test, so a second volley waits for 2.
class ShootingTest : public VolleyFixture {};

TEST_F(ShootingTest, TwelveBallsLeaveOneByOneFromOnePointAlongOneLine) {
    ASSERT_NE(Open(12), nullptr);
    const Vector2 launch = c->posBallFirst;
    Fire({1.0f, 3.0f});
    ASSERT_FALSE(c->endTurn);
    EXPECT_TRUE(c->groupBallComeBack->activeSelf());
    EXPECT_FALSE(c->groupShootBall->activeSelf());
    EXPECT_FALSE(c->txtSllBallStart->gameObject().activeSelf());

    const Vector2 aim = c->direction;
    std::set<BallControll*> seen;
    std::vector<double> launchTimes;
    std::vector<long long> launchFrames;
    // The balls are looked at before the step, so the first pass sees the state straight after the
    // release. Twelve balls at two frames each need about 24 frames, well under the cap of 120.
    for (int frame = 0; frame < 120 && seen.size() < 12; ++frame) {
        for (BallControll* ball : ActiveBalls()) {
            // Only a ball's first appearance is measured; later frames would find it further along
            // or already bounced.
            if (!seen.insert(ball).second) continue;
            launchTimes.push_back(Time::time());
            launchFrames.push_back(Time::frameCount());
            // Seen in the frame it left: at the launch point, or one step along.
            const Vector2 p = ball->transform().position().xy();
            EXPECT_LE(Vector2::Distance(p, launch), ball->rgb->velocity().Magnitude() * 0.02f + 1e-3f);
            const Vector2 v = ball->rgb->velocity().Normalized();
            EXPECT_NEAR(v.x, aim.x, 1e-3f);
            EXPECT_NEAR(v.y, aim.y, 1e-3f);
            EXPECT_NEAR(ball->rgb->velocity().Magnitude(), ball->force * BallControll::DEFAULT_, 1e-3f);
        }
        // The waiting ball's image stays up while any ball is still to leave: shown at 11
        // launched, hidden at 12.
        EXPECT_EQ(c->ballImageStart->activeSelf(), c->ballShooted < 12) << "frame " << frame;
        Step();
    }
    ASSERT_EQ(seen.size(), 12u);
    EXPECT_EQ(c->ballShooted, 12);
    EXPECT_FALSE(c->shotBall);
    for (size_t i = 1; i < launchTimes.size(); ++i) {
        // One frame lasts about 0.0167 s, short of the 0.02 s spacing, while two last 0.033 s. The
        // 1e-9 absorbs rounding in the subtraction.
        EXPECT_GT(launchTimes[i] - launchTimes[i - 1], 0.02 - 1e-9) << "ball " << i;
        // At 60 frames a second that is every second frame.
        EXPECT_EQ(launchFrames[i] - launchFrames[i - 1], 2) << "ball " << i;
    }
    ASSERT_TRUE(WaitTurnEnds(1));
    EXPECT_EQ(turnEnds, 1);
    EXPECT_EQ(c->txtSllBallEnd->text, "x12");
    ASSERT_TRUE(WaitAimAllowed());
}

TEST_F(ShootingTest, SpeedUpsAtFiveAndTwelveSecondsDoubleEveryBallInTheAir) {
    // Enough balls that the volley is still leaving after 12 s.
    ASSERT_NE(Open(420), nullptr);
    // At one ball every second frame, 30 a second, 420 balls take 14 s to leave, which outlasts
    // the second speed-up.
    Fire({0.5f, 3.0f});
    const double fired = Time::time();
    const float base = 14.0f * BallControll::DEFAULT_;

    auto speeds = [] {
        std::map<BallControll*, float> out;
        for (BallControll* b : ActiveBalls())
            if (!b->end) out[b] = b->rgb->velocity().Magnitude();
        return out;
    };
    // The factors count from the base speed, so the second is 4, yet each ball's own speed only
    // doubles at each change.
    for (float factor : {2.0f, 4.0f}) {
        SCOPED_TRACE(factor);
        const float want = BallControll::DEFAULT_ * factor;
        std::map<BallControll*, float> before;
        ASSERT_TRUE(StepUntil(
            [&] {
                // The test for the change comes before the snapshot, so on success the map still
                // holds the speeds of the frame before it. Taken the other way round, the ratios
                // below would come out as 1.
                if (BallControll::duplicate == want) return true;
                before = speeds();
                return false;
            },
            60 * 14));
        // Both times run from the shot, not from the previous speed-up; 0.05 s is three frames of
        // slack.
        EXPECT_NEAR(Time::time() - fired, factor == 2 ? 5.0 : 12.0, 0.05);
        EXPECT_TRUE(c->x2->activeSelf());
        const std::map<BallControll*, float> after = speeds();
        int doubled = 0;
        for (const auto& [ball, speed] : before) {
            auto it = after.find(ball);
            // A ball that came home between the two snapshots has no second speed to compare.
            if (it == after.end()) continue;
            EXPECT_NEAR(it->second / speed, 2.0f, 0.06f);
            ++doubled;
        }
        EXPECT_GT(doubled, 10) << "too few balls in the air to tell";
        // The next ball leaves at the new speed.
        std::set<BallControll*> old;
        // Balls already out were sped up in flight, so only one outside this set shows the launch
        // speed.
        for (auto& [ball, speed] : after) old.insert(ball);
        const int shot = c->ballShooted;
        ASSERT_TRUE(StepUntil([&] { return c->ballShooted > shot; }, 10));
        for (BallControll* b : ActiveBalls()) {
            if (old.count(b) || b->end) continue;
            EXPECT_NEAR(b->rgb->velocity().Magnitude(), base * factor, 0.05f);
        }
        // The badge flashes, then hides itself.
        const double shown = Time::time();
        // Waiting for the badge to go also makes the next round's check prove that it was shown
        // afresh.
        ASSERT_TRUE(StepUntil([&] { return !c->x2->activeSelf(); }, 60 * 3)) << "the x2 badge stayed up";
        EXPECT_NEAR(Time::time() - shown, 1.5, 0.2);
    }
    // The volley still ends, and the speed is back to normal for the next one.
    ASSERT_TRUE(WaitTurnEnds(1, 60 * 60));
    EXPECT_EQ(BallControll::duplicate, BallControll::DEFAULT_);
    EXPECT_EQ(BallControll::ballEnd, 420);
}

// The speed factor is static and outlives the volley that raised it, so both ways of starting
// again must bring it back to the base.
TEST_F(ShootingTest, ALevelStartedDuringASpedUpVolleyLaunchesAtTheBaseSpeed) {
    struct Case {
        const char* name;
        std::vector<const char*> clicks;  // how the level is started again
        bool reopen;                      // from the home screen
    };
    const Case cases[] = {
        {"restarted from the pause menu", {"ButtonPause", "ButRetry", "RetryYes"}, false},
        {"left and entered again", {"ButtonPause", "ButtonMenu", "MenuYes"}, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ASSERT_NE(Open(420), nullptr);
        Fire({0.5f, 3.0f});
        ASSERT_TRUE(StepUntil([&] { return BallControll::duplicate > BallControll::DEFAULT_; }, 60 * 14));
        for (const char* button : k.clicks) {
            Click(button);
            Step(2);
        }
        if (k.reopen) {
            Step(30);
            c = OpenPlay(1);
            ASSERT_NE(c, nullptr);
        }
        // Both routes go through the pause panel, which stops game time; the wait for aiming needs
        // it running.
        Time::SetTimeScale(1);
        ASSERT_TRUE(WaitAimAllowed());
        EXPECT_EQ(BallControll::duplicate, BallControll::DEFAULT_);
        Fire({0.5f, 3.0f});
        ASSERT_TRUE(StepUntil([] { return !ActiveBalls().empty(); }, 10));
        for (BallControll* b : ActiveBalls())
            EXPECT_NEAR(b->rgb->velocity().Magnitude(), b->force * BallControll::DEFAULT_, 1e-3f);
    }
}

TEST_F(ShootingTest, RecallBeforeAnyLandingBringsBallsToThePreviousPoint) {
    ASSERT_NE(Open(20), nullptr);
    // A point off the centre, set as both landing and launch point, lets the later checks tell a
    // kept point from a default one.
    BallControll::posEnd = {-1.5f, scene::kLaunchY};
    c->posBallFirst = BallControll::posEnd;
    Fire({-1.0f, 4.0f});
    ASSERT_TRUE(StepUntil([&] { return c->ballShooted >= 4; }, 60));
    ASSERT_EQ(BallControll::ballEnd, 0);
    const int launched = c->ballShooted;
    c->ButtonBallComeBack();
    EXPECT_FALSE(c->shotBall);
    // The never-launched balls plus those home (the last one left from there).
    EXPECT_EQ(BallControll::ballEndShow, 20 - launched + BallControll::ballEnd);
    // With 4 launched and the last one already home, the count shown would be 16 + 1 = 17.
    EXPECT_LE(BallControll::ballEnd, 1);
    EXPECT_EQ(c->posBallFirst, BallControll::posEnd);
    EXPECT_TRUE(c->ballImageEnd->activeSelf());
    EXPECT_EQ(c->ballImageEnd->transform().position().xy(), BallControll::posEnd);
    EXPECT_FALSE(c->ballImageStart->activeSelf());
    for (BallControll* b : ActiveBalls()) {
        EXPECT_TRUE(b->end);
        EXPECT_FALSE(b->circleBox->enabled()) << "a recalled ball still collides";
    }
    ASSERT_TRUE(WaitTurnEnds(1, 300));
    EXPECT_EQ(c->ballShooted, launched) << "balls left after the recall";
    // Only launched balls count as home here, while the label also includes those that never left:
    // 4 launched and 16 kept give x20.
    EXPECT_EQ(BallControll::ballEnd, launched);
    EXPECT_EQ(c->txtSllBallEnd->text, "x20");
    EXPECT_TRUE(ActiveBalls().empty());
    EXPECT_NEAR(BallControll::posEnd.x, -1.5f, 1e-6f);
    // Two more seconds of play give a repeated end of turn the chance to show.
    Step(120);
    EXPECT_EQ(turnEnds, 1) << "the recall ended the turn more than once";
    ASSERT_TRUE(WaitAimAllowed());

    // The recalled balls are lent again as whole balls: they collide and land.
    Fire({1.0f, 4.0f});
    ASSERT_TRUE(StepUntil([&] { return !ActiveBalls().empty(); }, 10));
    for (BallControll* b : ActiveBalls()) EXPECT_TRUE(b->circleBox->enabled());
    ASSERT_TRUE(WaitTurnEnds(2));
    EXPECT_EQ(BallControll::ballEnd, 20);
}

TEST_F(ShootingTest, RecallWithNothingInTheAirStillEndsTheTurnOnce) {
    ASSERT_NE(Open(6), nullptr);
    Fire({0.0f, 3.0f});
    // Straight after the release no ball has left yet.
    ASSERT_EQ(c->ballShooted, 0);
    c->x2->SetActive(false);
    // Raising the factor by hand stands in for a five-second wait, so the reset can be checked on
    // a volley that launched nothing.
    BallControll::duplicate = BallControll::DEFAULT_ * 2;
    c->ButtonBallComeBack();
    // No ball is in the air to show where the volley comes home: the recall
    // itself puts the landing marker there, with the count.
    ASSERT_TRUE(c->ballImageEnd->activeInHierarchy()) << "the recall left no landing marker";
    EXPECT_EQ(c->ballImageEnd->transform().position().xy(), BallControll::posEnd);
    EXPECT_TRUE(c->txtSllBallEnd->gameObject().activeInHierarchy());
    EXPECT_EQ(c->txtSllBallEnd->text, "x6");
    ASSERT_TRUE(WaitTurnEnds(1, 30));
    EXPECT_TRUE(c->ballEnd);
    EXPECT_EQ(BallControll::duplicate, BallControll::DEFAULT_);
    EXPECT_EQ(c->txtSllBallEnd->text, "x6");
    // Pressed again once the volley is over, it must not cut the advance short.
    c->ButtonBallComeBack();
    ASSERT_TRUE(WaitAimAllowed());
    Step(60);
    EXPECT_EQ(turnEnds, 1);
}

TEST_F(ShootingTest, RecallAfterTheFirstLandingKeepsItsPoint) {
    ASSERT_NE(Open(30), nullptr);
    Fire({2.0f, 4.0f});
    ASSERT_TRUE(StepUntil([&] { return BallControll::ballEnd >= 1; }, 600));
    // Saved before the recall, because the first landing sets where the next volley starts and the
    // recall must not move it.
    const Vector2 landing = BallControll::posEnd;
    c->ButtonBallComeBack();
    ASSERT_TRUE(WaitTurnEnds(1, 600));
    EXPECT_EQ(BallControll::posEnd, landing);
    EXPECT_EQ(c->posBallFirst, landing);
    EXPECT_EQ(BallControll::ballEnd, c->ballShooted);
    Step(60);
    EXPECT_EQ(turnEnds, 1);
}

TEST_F(ShootingTest, NoBallsMeansNoVolley) {
    ASSERT_NE(Open(4), nullptr);
    // Set after opening, so the level itself starts normally with 4 balls and only the shot finds
    // none.
    PlayGameControll::totalBall = 0;
    Fire({0.0f, 3.0f});
    Step(10);
    EXPECT_TRUE(c->endTurn) << "a volley of no balls would never end";
    EXPECT_FALSE(c->shotBall);
    EXPECT_FALSE(c->lineRenderer1->gameObject().activeSelf());
}

}  // namespace
}  // namespace bv::test
