// Fast balls never leave the play area and every volley ends: many volleys
// at top speed into the closed play area, with solid bricks and a spinner.
#include <gtest/gtest.h>

#include <random>

#include "actors/BallControll.h"
#include "aim/VolleyFixture.h"
#include "board/PlayGameControll.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/physics/Collider2D.h"
#include "platform/physics/Rigidbody2D.h"
#include "scenes/SceneData.h"

namespace bv::test {
namespace {

class BallSoakTest : public VolleyFixture {
protected:
    // Bricks that never break, clear of the losing and warning lines, so every
    // turn finds bricks on the board and the board keeps advancing empty rows.
    void PlaceSolidBricks() {
        // No unbreakable brick sits in a top corner: with the top wall it would
        // make a channel that a level ball could run along for ever.
        const Vector2 at[] = {{-3.3f, -1.5f}, {0.0f, -1.0f}, {3.3f, -1.5f},
                              {-1.1f, 1.8f},  {1.1f, 1.8f},  {0.0f, 3.6f}};
        for (Vector2 p : at) {
            GameObject* brick = GameObject::Create("SoakBrick");
            brick->SetLayer(scene::kLayerBricks);
            brick->transform().SetPosition({p.x, p.y, 0});
            brick->AddComponent<BoxCollider2D>(Vector2{1, 1});
        }
        // A triangle, for slanted faces.
        GameObject* slope = GameObject::Create("SoakSlope");
        slope->SetLayer(scene::kLayerBricks);
        slope->transform().SetPosition({-2.2f, 0.4f, 0});
        slope->AddComponent<PolygonCollider2D>(std::vector<Vector2>{{-0.5f, -0.5f}, {0.5f, -0.5f}, {-0.5f, 0.5f}});
        GameObject* spinner = GameObject::Create("SoakSpinner");
        spinner->SetLayer(scene::kLayerSpinner);
        spinner->transform().SetPosition({2.2f, 0.4f, 0});
        spinner->AddComponent<CircleCollider2D>(0.4f)->SetTrigger(true);
    }

    static bool Inside(Vector2 p) {
        constexpr float slack = 0.03f;  // Box2D's allowed overlap, with room to spare
        const float r = scene::kBallRadius;
        return p.x >= -scene::kWallInnerX + r - slack && p.x <= scene::kWallInnerX - r + slack &&
               p.y >= scene::kBottomY + r - slack && p.y <= scene::kTopInnerY - r + slack;
    }
};

TEST_F(BallSoakTest, TopSpeedVolleysStayInsideAndAllEnd) {
    constexpr int kVolleys = 60;
    constexpr int kBalls = 40;
    // 80 rows with one brick at the very top: it never comes into view.
    std::vector<int> cells(9 * 80, 0);
    cells.back() = 1;
    ASSERT_NE(Open(kBalls, cells, 9999), nullptr);
    PlaceSolidBricks();
    LogCapture log;

    std::mt19937 aimRandom(77);
    std::uniform_real_distribution<float> ax(-4.6f, 4.6f), ay(-4.7f, 5.2f);
    long long totalFrames = 0;
    float fastest = 0;
    for (int volley = 0; volley < kVolleys; ++volley) {
        SCOPED_TRACE(volley);
        ASSERT_TRUE(WaitAimAllowed()) << "the board never came back";
        const int endsBefore = turnEnds;
        BallControll::duplicate = BallControll::DEFAULT_ * 4;  // launched at the late-volley speed
        Fire({ax(aimRandom), ay(aimRandom)});
        ASSERT_FALSE(c->endTurn);
        bool speedUps = false;
        int volleyFrames = 0;
        while (turnEnds == endsBefore) {
            ASSERT_LT(++volleyFrames, 60 * 90) << "the volley never ended";
            if (!speedUps && !c->shotBall) {
                // Both speed-ups on top: every ball in the air hits the cap.
                PlayGameControll::eventX2.Raise();
                PlayGameControll::eventX2.Raise();
                speedUps = true;
            }
            Step();
            ++totalFrames;
            for (BallControll* ball : ActiveBalls()) {
                const Vector2 p = ball->transform().position().xy();
                ASSERT_TRUE(Inside(p)) << "ball at (" << p.x << ", " << p.y << ")";
                if (!ball->end) fastest = std::max(fastest, ball->rgb->velocity().Magnitude());
            }
        }
        EXPECT_EQ(turnEnds, endsBefore + 1);
        EXPECT_EQ(BallControll::ballEnd, kBalls);
        EXPECT_TRUE(ActiveBalls().empty());
    }
    EXPECT_EQ(BallControll::rescued, 0) << "balls had to be brought back from outside";
    EXPECT_EQ(log.CountContaining("left the play area"), 0);
    // The stall rule may add its 1 unit/s on top of a capped speed.
    EXPECT_LE(fastest, BallControll::kMaxSpeed * 1.01f);
    EXPECT_GT(fastest, 45.0f) << "the soak never reached top speed";
    EXPECT_GT(totalFrames, 6000) << "too short to mean much";
}

}  // namespace
}  // namespace bv::test
