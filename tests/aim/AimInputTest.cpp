// Aiming by touch and by slider, and the preview drawn from the aim ray.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "actors/BallControll.h"
#include "aim/VolleyFixture.h"
#include "board/PlayGameControll.h"
#include "platform/engine/GameObject.h"
#include "platform/physics/Rigidbody2D.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/TextRenderer.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Slider.h"
#include "platform/ui/UIRect.h"
#include "scenes/SceneData.h"

namespace bv::test {
namespace {

constexpr Vector2 kLaunch{0, scene::kLaunchY};

void ExpectNear(Vector2 got, Vector2 want, float tol, const char* what) {
    EXPECT_NEAR(got.x, want.x, tol) << what;
    EXPECT_NEAR(got.y, want.y, tol) << what;
}

class AimInputTest : public VolleyFixture {
protected:
    bool LinesShown() const {
        return c->lineRenderer1->gameObject().activeSelf() && c->lineRenderer2->gameObject().activeSelf();
    }
    // Presses the slider where its value would be `v`, as a finger does.
    Vector2 SliderScreenPoint(float v) const {
        const UIRect* rect = c->slider->gameObject().GetComponent<UIRect>();
        const UIBox box = rect->Box();
        const Vector2 canvasPoint{box.centre.x - box.size.x * 0.5f + v * box.size.x, box.centre.y};
        return rect->canvas()->CanvasToScreen(canvasPoint);
    }
};

TEST_F(AimInputTest, TouchAtOrBelowTheLimitOnlyRefreshesTheMarkers) {
    ASSERT_NE(Open(7), nullptr);
    c->ballImageStart->SetActive(false);
    c->ballImageEnd->SetActive(true);
    PointerDown({1.0f, -5.0f});
    Step();
    EXPECT_FALSE(c->down);
    EXPECT_FALSE(LinesShown());
    EXPECT_TRUE(c->ballImageStart->activeSelf());
    EXPECT_FALSE(c->ballImageEnd->activeSelf());
    EXPECT_EQ(c->txtSllBallStart->text, "x7");
    EXPECT_TRUE(c->txtSllBallStart->gameObject().activeInHierarchy());
    PointerUp({1.0f, -5.0f});
    Step(30);
    EXPECT_TRUE(ActiveBalls().empty()) << "a touch below the limit fired";
    EXPECT_TRUE(c->endTurn);
}

TEST_F(AimInputTest, PointerUpWithoutAValidPointerDownFiresNothing) {
    ASSERT_NE(Open(5), nullptr);
    c->PointerUp();  // no press at all
    PointerUp({0.0f, 2.0f});
    Step(30);
    EXPECT_TRUE(ActiveBalls().empty());
    EXPECT_TRUE(c->endTurn);
    EXPECT_FALSE(c->shotBall);
    // A press while a volley is in the air starts no aim either.
    Fire({0.0f, 2.0f});
    ASSERT_FALSE(c->endTurn);
    const int launched = c->ballShooted;
    PointerDown({2.0f, 2.0f});
    Step();
    EXPECT_FALSE(c->down);
    PointerUp({2.0f, 2.0f});
    Step();
    EXPECT_GE(c->ballShooted, launched);
    EXPECT_LE(c->ballShooted, 5);
}

TEST_F(AimInputTest, PreviewEndsAtTheWallAndBouncesTwoUnits) {
    ASSERT_NE(Open(5), nullptr);
    // Towards the right wall's inner face x = 4.95, worked out by hand.
    const Vector2 touch{4.0f, -2.0f};
    PointerDown(touch);
    Step();
    ASSERT_TRUE(c->down);
    ASSERT_TRUE(LinesShown());
    const Vector2 d = (touch - kLaunch).Normalized();
    ExpectNear(c->direction, d, 1e-5f, "direction");
    const Vector2 hit{scene::kWallInnerX, kLaunch.y + scene::kWallInnerX * d.y / d.x};
    ASSERT_TRUE(c->pointDim);
    ExpectNear(c->pointDim.point, hit, 1e-3f, "ray hit");
    ExpectNear(c->pointDim.normal, {-1, 0}, 1e-4f, "wall normal");

    const auto& line1 = c->lineRenderer1->positions;
    const auto& line2 = c->lineRenderer2->positions;
    ASSERT_EQ(line1.size(), 2u);
    ASSERT_EQ(line2.size(), 2u);
    ExpectNear(line1[0], kLaunch, 1e-5f, "line 1 start");
    ExpectNear(line1[1], hit, 1e-3f, "line 1 end");
    ExpectNear(line2[0], hit, 1e-3f, "line 2 start");
    ExpectNear(line2[1], hit + Vector2{-d.x, d.y} * 2.0f, 1e-3f, "line 2 end");
    EXPECT_TRUE(c->ballDim->activeSelf());
    ExpectNear(c->ballDim->transform().position().xy(), hit, 1e-3f, "ghost ball");
    EXPECT_FALSE(c->tutorial->activeSelf());
    EXPECT_EQ(c->baseScore, 10);

    // Let go outside: the aim is dropped, nothing fires.
    c->PointerExit();
    EXPECT_FALSE(c->down);
    EXPECT_FALSE(LinesShown());
    EXPECT_FALSE(c->ballDim->activeSelf());
}

TEST_F(AimInputTest, TooFlatAimFreezesUntilTheFingerPointsHighAgain) {
    ASSERT_NE(Open(5), nullptr);
    PointerDown({3.0f, 0.0f});
    Step();
    ASSERT_TRUE(c->down);
    // This move's ray strikes the wall at about y = -4.99: taken, then frozen.
    PointerDrag({4.9f, -5.0f});
    Step();
    const Vector2 low = c->direction;
    EXPECT_NEAR(low.x, (Vector2{4.9f, 0.6f}).Normalized().x, 1e-4f);
    EXPECT_LE(c->pointDim.point.y, scene::kAimLimitY);
    const Vector2 lineEnd = c->lineRenderer1->positions[1];

    PointerDrag({4.9f, -5.2f});
    Step();
    EXPECT_EQ(c->direction, low) << "a frozen aim followed the finger";
    EXPECT_EQ(c->lineRenderer1->positions[1], lineEnd);
    // The first move that points high again only probes; the next follows.
    PointerDrag({3.0f, 0.0f});
    Step();
    EXPECT_EQ(c->direction, low);
    EXPECT_GT(c->pointDim.point.y, scene::kAimLimitY);
    PointerDrag({3.0f, 1.0f});
    Step();
    ExpectNear(c->direction, (Vector2{3.0f, 6.6f}).Normalized(), 1e-4f, "aim follows again");
}

TEST_F(AimInputTest, SkillOnTheBoardBlocksTheTouchButNotTheSlider) {
    ASSERT_NE(Open(5), nullptr);
    PlayGameControll::isRocket = true;
    PointerDown({0.0f, 2.0f});
    Step();
    EXPECT_FALSE(c->down);
    EXPECT_FALSE(LinesShown());
    PointerUp({0.0f, 2.0f});
    Step();
    PointerDownScreen(SliderScreenPoint(0.5f));
    Step();
    EXPECT_TRUE(c->shootBySlider);
    EXPECT_TRUE(LinesShown());
    PlayGameControll::isRocket = false;
}

// Where a ball's centre stands at its first touch of the first brick straight
// above it, worked out by hand: x on the launch line, bricks 1 x 1.
struct BlockCase {
    const char* name;
    float x;     // the aim goes straight up along this x
    float endY;  // the ball's centre at contact
    float tol;
};

TEST_F(AimInputTest, AimLineAndGhostBallStopAtTheFirstBrickOnThePath) {
    const float r = scene::kBallRadius;
    auto rowY = [](int row) { return scene::kYstart + row * scene::kRowPitch; };
    auto slotX = [](int slot) { return scene::kXstart - slot * scene::kColumnPitch; };
    std::vector<int> codes(81, 0);
    codes[3 * 9 + 4] = codes[6 * 9 + 4] = 1;  // two in the middle column
    codes[0 * 9 + 6] = 7;                      // a bomb brick in the lowest row
    codes[5 * 9 + 6] = 1;
    codes[2 * 9 + 1] = codes[2 * 9 + 2] = 1;  // a pair with the usual gap between
    ASSERT_NE(Open(5, codes), nullptr);
    // The ray in the 0.1 gap between two bricks: a ball of radius 0.15 still
    // strikes their corners.
    const float cornerDy = std::sqrt(r * r - 0.05f * 0.05f);
    const BlockCase cases[] = {
        {"nearest of two in a column", slotX(4), rowY(3) - 0.5f - r, 1e-3f},
        {"bomb brick in the lowest row", slotX(6), rowY(0) - 0.5f - r, 1e-3f},
        {"between two bricks", (slotX(1) + slotX(2)) * 0.5f, rowY(2) - 0.5f - cornerDy, 0.05f},
        {"clear column: the top wall", slotX(8), scene::kTopInnerY, 1e-3f},
    };
    for (const BlockCase& k : cases) {
        SCOPED_TRACE(k.name);
        c->posBallFirst = {k.x, scene::kLaunchY};
        PointerDown({k.x, 3.0f});
        Step();
        ASSERT_TRUE(c->down);
        ASSERT_TRUE(c->pointDim);
        ExpectNear(c->lineRenderer1->positions[1], {k.x, k.endY}, k.tol, "line 1 end");
        ExpectNear(c->ballDim->transform().position().xy(), c->lineRenderer1->positions[1], 1e-4f, "ghost ball");
        // The bounce preview starts there.
        ExpectNear(c->lineRenderer2->positions[0], c->lineRenderer1->positions[1], 1e-4f, "bounce start");
        EXPECT_NEAR(Vector2::Distance(c->lineRenderer2->positions[0], c->lineRenderer2->positions[1]), 2.0f, 1e-3f);
        c->PointerExit();
    }
}

struct SliderCase {
    float value;
    Vector2 direction;
};

TEST_F(AimInputTest, SliderDirectionTableAndItsOneUnitBounce) {
    ASSERT_NE(Open(5), nullptr);
    const SliderCase cases[] = {
        {0.5f, {0, 1}}, {0.0f, {-1, 0.1f}}, {1.0f, {1, 0.1f}}, {0.25f, {-0.5f, 0.775f}}, {0.75f, {0.5f, 0.775f}}};
    for (const SliderCase& k : cases) {
        SCOPED_TRACE(k.value);
        c->OnPointerDown();
        SetSlider(k.value);
        Step();
        ASSERT_TRUE(c->shootBySlider);
        ExpectNear(c->direction, k.direction, 1e-3f, "slider direction");
        ASSERT_TRUE(c->pointDim);
        const auto& line2 = c->lineRenderer2->positions;
        EXPECT_NEAR(Vector2::Distance(line2[0], line2[1]), 1.0f, 1e-3f);
        ExpectNear(line2[0], c->pointDim.point, 1e-4f, "bounce starts at the hit");
        ExpectNear(c->ballDim->transform().position().xy(), c->pointDim.point, 1e-4f, "ghost ball");
        c->shootBySlider = false;  // let go elsewhere: no volley for this table
    }
}

TEST_F(AimInputTest, SliderPressDragAndReleaseFiresAlongTheUnscaledAim) {
    ASSERT_NE(Open(3), nullptr);
    PointerDownScreen(SliderScreenPoint(0.5f));
    Step();
    PointerDragScreen(SliderScreenPoint(0.25f));
    Step();
    EXPECT_NEAR(c->slider->value(), 0.25f, 0.01f);
    const Vector2 aim = c->direction;
    EXPECT_NEAR(aim.x, -0.5f, 0.03f);
    PointerUpScreen(SliderScreenPoint(0.25f));
    Step();
    EXPECT_FALSE(c->endTurn);
    EXPECT_FALSE(c->shootBySlider);
    ASSERT_TRUE(StepUntil([&] { return !ActiveBalls().empty(); }, 10));
    BallControll* ball = ActiveBalls().front();
    // Fired along the slider's vector as it is, not scaled to length 1.
    const Vector2 v = ball->rgb ? ball->rgb->velocity() : Vector2{};
    EXPECT_NEAR(v.Magnitude(), aim.Magnitude() * ball->force * BallControll::DEFAULT_, 0.05f);
    EXPECT_LT(aim.Magnitude(), 0.99f);
}

}  // namespace
}  // namespace bv::test
