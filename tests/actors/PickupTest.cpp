// Pickups: lasers, the extra ball, the deflector, and the board's small spinners.
#include <cmath>
#include <string>

#include "actors/AddOneBall.h"
#include "actors/BallControll.h"
#include "actors/BoardSceneFixture.h"
#include "actors/InsideItemXoay.h"
#include "actors/Item.h"
#include "actors/ItemLaser.h"
#include "actors/ItemPlusBall.h"
#include "actors/ItemXoay.h"
#include "actors/ObjectPooler.h"
#include "actors/PoolerManager.h"
#include "actors/StarControl.h"
#include "board/PlayGameControll.h"
#include "platform/engine/GameObject.h"
#include "platform/render/Animator.h"
#include "scenes/SceneData.h"

namespace bv::test {
namespace {

// Sends balls through pickups and checks three things that must agree: the object standing in the
// cell, the cell's code in keysDim, and who still listens to the end of the turn. A touched laser
// or deflector is only marked active and leaves when BallControll::eventEndTurn is raised, while
// the extra ball is taken at once. The tests raise that event themselves instead of playing a turn
// out. The event, the keys and the ball total are static, so the tests compare against values read
// or set after the board is open.
class PickupTest : public BoardSceneFixture {
protected:
    // The code the board holds for a cell, 0 once the pickup is gone. It is kept apart from the
    // object in the cell, so tests check both.
    static int Key(int i) { return (*PlayGameControll::keysDim)[static_cast<size_t>(i)]; }
    // A ball crossing `cell` diagonally up and to the right, taken away once it
    // is clear of the cell (so it touches nothing in the cell's row or column).
    void PassThrough(int cell) {
        const Vector2 at = CellPos(cell);
        // The start lies 1.5 left of and 1.5 below the centre and both parts of the direction are
        // equal, so the path runs through the middle of the cell.
        GameObject* ball = FireBall(at - Vector2{1.5f, 1.5f}, {6, 6});
        // The 120 frames are a limit, so a ball that gets stuck ends the wait instead of hanging
        // the test.
        StepUntil([&] { return ball->transform().position().x > at.x + 0.9f; }, 120);
        // Switched off first, so the ball takes no further part even if its removal waits for the
        // next step.
        ball->SetActive(false);
        GameObject::Destroy(ball);
        Step(1);
    }
};

// Laser in the middle cell; one brick far along its row, one far up its column.
TEST_F(PickupTest, ALaserFiresItsBeamsOncePerBall) {
    struct Case {
        int code;
        int rowLoss, columnLoss;
    };
    // The second and third numbers are the hits expected on the row brick and the column brick: 18
    // fires along the row, 19 along the column, 20 both ways.
    for (Case k : {Case{18, 1, 0}, Case{19, 0, 1}, Case{20, 1, 1}}) {
        SCOPED_TRACE("code " + std::to_string(k.code));
        // Gives each code a fresh scene inside one test. The framework has already called SetUp
        // and will call TearDown at the end, so the calls stay paired.
        TearDown();
        SetUp();
        // Both bricks stand four cells from the laser, off the ball's diagonal, so any loss of
        // value comes from a beam.
        const int laser = Index(4, 4), rowBrick = Index(4, 0), columnBrick = Index(8, 4);
        OpenBoard({{laser, {k.code, 0}}, {rowBrick, {1, 50}}, {columnBrick, {1, 50}}});
        PassThrough(laser);
        ASSERT_NE(At(laser), nullptr);
        ASSERT_NE(At(laser)->GetComponent<ItemLaser>(), nullptr);
        ASSERT_TRUE(At(laser)->GetComponent<ItemLaser>()->active);
        Step(3);
        ASSERT_NE(BrickAt(rowBrick), nullptr) << "no brick at cell " << rowBrick;
        EXPECT_EQ(BrickAt(rowBrick)->value, 50 - k.rowLoss);
        ASSERT_NE(BrickAt(columnBrick), nullptr) << "no brick at cell " << columnBrick;
        EXPECT_EQ(BrickAt(columnBrick)->value, 50 - k.columnLoss);
        ASSERT_NE(At(laser), nullptr);
        ASSERT_NE(At(laser)->GetComponent<Animator>(), nullptr);
        EXPECT_EQ(At(laser)->GetComponent<Animator>()->currentState(), "lazerCross");
        EXPECT_EQ(Key(laser), k.code) << "stays until the turn ends";
    }
}

TEST_F(PickupTest, FiveBallsFireFiveBeamsAndTheLaserLeavesAtTheTurnsEnd) {
    // The idle laser shares neither row nor column with the touched one, and no ball comes near
    // it.
    const int laser = Index(4, 4), idle = Index(6, 8), rowBrick = Index(4, 0);
    OpenBoard({{laser, {18, 0}}, {idle, {19, 0}}, {rowBrick, {1, 50}}});
    // Read after the board is open, so both lasers are already counted. Only the difference
    // matters, as others may listen too.
    const int subscribers = BallControll::eventEndTurn.SubscriberCount();
    for (int i = 0; i < 5; ++i) PassThrough(laser);
    Step(3);
    ASSERT_NE(BrickAt(rowBrick), nullptr) << "no brick at cell " << rowBrick;
    // One point for each of the five balls: 50 - 5 = 45.
    EXPECT_EQ(BrickAt(rowBrick)->value, 45);

    BallControll::eventEndTurn.Raise();
    EXPECT_EQ(At(laser), nullptr);
    EXPECT_EQ(Key(laser), 0);
    ASSERT_NE(At(idle), nullptr) << "a laser no ball touched stays";
    EXPECT_EQ(Key(idle), 19);
    // Only the laser that left stops listening; the idle one must still hear later turn ends.
    EXPECT_EQ(BallControll::eventEndTurn.SubscriberCount(), subscribers - 1);
}

TEST_F(PickupTest, AClearedBoardNeverAnswersALaterTurnEnd) {
    const int laser = Index(4, 4);
    OpenBoard({{laser, {20, 0}}, {Index(0, 0), {1, 5}}});
    const int subscribers = BallControll::eventEndTurn.SubscriberCount();
    PassThrough(laser);
    // The laser has been touched, but its turn never ends. Hiding it must end its subscription all
    // the same.
    PoolerManager::Instance->OffAllObject();
    EXPECT_EQ(BallControll::eventEndTurn.SubscriberCount(), subscribers - 1);
    (*PlayGameControll::keysDim)[static_cast<size_t>(laser)] = 1;  // the next level's cell
    // A laser still listening would set its old cell to 0 here and wipe the brick code just
    // written for the next level.
    BallControll::eventEndTurn.Raise();
    EXPECT_EQ(Key(laser), 1);
    // Lent again, it is subscribed exactly once.
    GameObject* again = PoolerManager::Instance->laserCrossPooler->GetPooledObject();
    // Lending does not activate the object; switching it on is what subscribes it, which brings
    // the count back to where it began.
    again->SetActive(true);
    EXPECT_EQ(BallControll::eventEndTurn.SubscriberCount(), subscribers);
}

TEST_F(PickupTest, TheExtraBallAddsExactlyOneEvenForTwoBallsAtOnce) {
    const int cell = Index(3, 3);
    OpenBoard({{cell, {21, 0}}, {Index(0, 0), {1, 5}}});
    const int before = PlayGameControll::totalBall;
    // A known start value, so that 3 below proves a single increase.
    BallControll::ballEndShow = 2;
    GameObject* pickup = At(cell);
    ASSERT_NE(pickup, nullptr);
    const Vector2 at = CellPos(cell);
    // Both balls start in the centre of the pickup and drift slowly apart, so both overlap it at
    // the same time. The second touch must add nothing.
    GameObject* a = FireBall(at, {0, 0.5f});
    GameObject* b = FireBall(at, {0, -0.5f});
    Step(2);
    EXPECT_EQ(PlayGameControll::totalBall, before + 1);
    EXPECT_EQ(BallControll::ballEndShow, 3);
    EXPECT_EQ(Key(cell), 0);
    EXPECT_FALSE(pickup->activeSelf());
    ObjectPooler* bursts = PoolerManager::Instance->effectPlusBallPooler;
    ASSERT_EQ(ActiveCount(bursts), 1);
    // Slot 0 is the one lent, since the pool hands out its first inactive object.
    EXPECT_EQ(bursts->PooledObjects[0]->transform().position().xy(), at);
    a->SetActive(false);
    b->SetActive(false);
}

TEST_F(PickupTest, ATouchedDeflectorLeavesAtTheTurnsEndAnUntouchedOneStays) {
    const int touched = Index(4, 4), idle = Index(7, 0);
    OpenBoard({{touched, {24, 0}}, {idle, {24, 0}}, {Index(0, 0), {1, 5}}});
    GameObject* spinner = At(touched);
    ASSERT_NE(spinner, nullptr);
    EXPECT_EQ(spinner->layer(), scene::kLayerSpinner);
    PassThrough(touched);
    EXPECT_TRUE(spinner->GetComponent<ItemXoay>()->active);
    BallControll::eventEndTurn.Raise();
    EXPECT_FALSE(spinner->activeSelf());
    EXPECT_EQ(Key(touched), 0);
    EXPECT_NE(At(idle), nullptr);
    EXPECT_EQ(Key(idle), 24);
}

TEST_F(PickupTest, SpinnersTurnAtTheirOwnRates) {
    // The brick in the far corner is only there so that the board is not made of pickups alone.
    const int xoay = Index(4, 4), plus = Index(4, 2);
    OpenBoard({{xoay, {24, 0}}, {plus, {21, 0}}, {Index(0, 0), {1, 5}}});
    auto* spin = At(xoay)->GetComponentInChildren<InsideItemXoay>();
    auto* ring = At(plus)->GetComponentInChildren<AddOneBall>();
    ASSERT_NE(spin, nullptr);
    ASSERT_NE(ring, nullptr);
    // The coin stands alone with nothing but its StarControl, outside the board and its pools.
    GameObject* coin = GameObject::Create("Coin");
    auto* star = coin->AddComponent<StarControl>();

    const float spin0 = spin->transform().localEulerAngles().z;
    const float ring0 = ring->transform().localEulerAngles().z;
    Step(6);  // 0.1 s: 80 degrees counter-clockwise; 5 physics steps
    EXPECT_NEAR(spin->transform().localEulerAngles().z - spin0, 80.0f, 0.5f);
    const float ringTurn = ring->transform().localEulerAngles().z - ring0;
    const float starTurn = star->transform().localEulerAngles().y;
    // Both turn per physics step: 3 degrees clockwise, and 4 about the vertical.
    EXPECT_LT(ringTurn, 0.0f);
    // Dividing each turn by its angle per step gives the number of physics steps, so the two can
    // be compared without knowing that number: -15 / -3 and 20 / 4 both give 5.
    EXPECT_NEAR(ringTurn / -3.0f, starTurn / 4.0f, 1e-3);
    // Allows one physics step more or less, that is 16 to 24 degrees.
    EXPECT_NEAR(starTurn, 20.0f, 4.01f);
    // The width follows the cosine of the turn: at 20 degrees the coin is about 0.94 wide.
    EXPECT_NEAR(coin->transform().localScale().x, std::cos(starTurn * kDeg2Rad), 1e-4) << "the spin shows as width";
}

TEST_F(PickupTest, AWallFlickersWhenABallBouncesOffIt) {
    OpenBoard({{Index(8, 8), {1, 5}}});
    GameObject* wall = GameObject::Find("WallLeft");
    ASSERT_NE(wall, nullptr);
    auto* anim = wall->GetComponent<Animator>();
    ASSERT_NE(anim, nullptr) << "the wall got its animator on waking";
    // The animator must be idle beforehand, or the wait below would succeed without any bounce.
    EXPECT_FALSE(anim->isPlaying());
    ASSERT_TRUE(FireUntil({-2, -5}, {-10, 0}, [&] { return anim->isPlaying(); }));
    EXPECT_EQ(anim->currentState(), "wallFlicker");
}

}  // namespace
}  // namespace bv::test
