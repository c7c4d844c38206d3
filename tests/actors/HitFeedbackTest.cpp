// What a player sees when bricks are struck: the break burst flies in the
// colour the brick had, a hit pops the body and settles, a bomb shakes the
// view and only the view, and the danger state pulses the threatened row.
#include <gtest/gtest.h>

#include <algorithm>

#include "actors/BoardSceneFixture.h"
#include "actors/BoardShake.h"
#include "actors/BrickFeel.h"
#include "actors/Item.h"
#include "actors/ObjectPooler.h"
#include "actors/PoolerManager.h"
#include "board/PlayGameControll.h"
#include "platform/audio/AudioSource.h"
#include "platform/engine/GameObject.h"
#include "platform/physics/Collider2D.h"
#include "platform/render/Camera.h"
#include "platform/render/SpriteRenderer.h"
#include "screens/ControlSound.h"
#include "turn/DangerPulse.h"

namespace bv::test {
namespace {

// Each test lays out a small board of its own, strikes bricks directly through Item::TakeDamage
// instead of firing balls, and then reads the state the effects leave behind: sprite colours and
// sizes, audio starts, the camera's position. The board has to be opened first, because the
// bricks, pools and camera are looked up in the scene that this loads. Most effects last only some
// frames, so the tests step the game and keep a peak or a flag over several frames, then step on
// and check that the resting state is back.
class HitFeedbackTest : public BoardSceneFixture {
protected:
    // The burst a break has just shown (the last active one of the pool).
    static GameObject* LastBurst() {
        // Last means highest in the pool's list, not latest in time. An older burst still active
        // in a higher slot would be returned instead of the new one. The result is null when no
        // burst is active.
        GameObject* last = nullptr;
        for (GameObject* go : PoolerManager::Instance->brokenPooler->PooledObjects)
            if (go->activeSelf()) last = go;
        return last;
    }
};

TEST_F(HitFeedbackTest, TheBreakBurstFliesInTheColourTheBrickHad) {
    // A plain 1 is blue (1 mod 8); a 9 is blue too and a 12 orange; bombs and
    // triangles have a fixed body.
    struct Case {
        const char* name;
        int stt;
        int hits;
    };
    ASSERT_NE(OpenBoard({{Index(2, 1), {1, 1}}, {Index(2, 3), {1, 12}}, {Index(2, 5), {7, 1}}, {Index(3, 7), {3, 1}}}),
              nullptr);
    const Case cases[] = {{"plain 1 (blue)", Index(2, 1), 1},
                          {"plain 12, broken at 1 (blue)", Index(2, 3), 12},
                          {"row bomb", Index(2, 5), 1},
                          {"triangle", Index(3, 7), 1}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Item* brick = BrickAt(k.stt);
        ASSERT_NE(brick, nullptr);
        ASSERT_NE(brick->feel, nullptr);
        // Runs hits - 1 times, so 11 hits bring the 12 down to 1 and a brick with a single hit is
        // left as it is. The final hit stays separate so that the body colour can be read just
        // before the break.
        for (int i = 1; i < k.hits; ++i) brick->TakeDamage();
        const Color body = brick->feel->BodyColour(*brick);  // as it stands before the last hit
        brick->TakeDamage();
        GameObject* burst = LastBurst();
        ASSERT_NE(burst, nullptr);
        EXPECT_EQ(burst->GetComponent<SpriteRenderer>()->color, body);
        EXPECT_NE(body, Color::White()) << "every kind has a colour of its own";
        if (brick->none) {
            EXPECT_EQ(body, brick->feel->colours[1]) << "a plain brick at 1 is blue";
        }
        // Gives this burst time to end before the next case, since LastBurst could otherwise pick
        // it up again.
        Step(90);
    }

}

TEST_F(HitFeedbackTest, AHitPopsTheBodyAndItSettlesWithTheColliderUntouched) {
    // A count of 50 keeps the brick alive through the hit, so its body can be watched afterwards.
    ASSERT_NE(OpenBoard({{Index(3, 4), {1, 50}}}), nullptr);
    Item* brick = BrickAt(Index(3, 4));
    ASSERT_NE(brick, nullptr);
    const Vector2 size = brick->sprite->size;
    Vector2 lo, hi;
    ASSERT_TRUE(brick->gameObject().GetComponent<BoxCollider2D>()->GetBounds(lo, hi));
    brick->TakeDamage();
    // The pop rises and falls within a few frames, so the peak width over ten frames is kept. For
    // a body 1 unit wide it must land between 1.05 and 1.2.
    float biggest = 0;
    for (int i = 0; i < 10; ++i) {
        Step();
        biggest = std::max(biggest, brick->sprite->size.x);
    }
    EXPECT_GT(biggest, size.x * 1.05f) << "no pop";
    EXPECT_LT(biggest, size.x * 1.2f) << "a pop, not a jump";
    Vector2 lo2, hi2;
    ASSERT_TRUE(brick->gameObject().GetComponent<BoxCollider2D>()->GetBounds(lo2, hi2));
    // Compared exactly: a collider that grew with the picture would change where balls bounce.
    EXPECT_EQ(lo2, lo);
    EXPECT_EQ(hi2, hi);
    Step(10);
    // Twenty frames after the hit the size must equal the old one exactly, as a small remainder
    // could add up over many hits.
    EXPECT_EQ(brick->sprite->size, size);
}

TEST_F(HitFeedbackTest, TheHitCueIsNotRestartedWhileItPlays) {
    // A volley hits bricks many times a second: restarting the cue on every
    // hit would turn it into a buzz.
    ASSERT_NE(OpenBoard({{Index(3, 2), {1, 50}}, {Index(3, 6), {1, 50}}}), nullptr);
    ASSERT_NE(ControlSound::instance, nullptr);
    AudioSource* cue = ControlSound::instance->soundTouchItem;
    ASSERT_NE(cue, nullptr);
    Item* first = BrickAt(Index(3, 2));
    Item* second = BrickAt(Index(3, 6));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Opening the board may already have played the cue, so the later checks count starts relative
    // to this value.
    const int before = cue->starts();
    first->TakeDamage();
    ASSERT_TRUE(cue->isPlaying()) << "the hit sounds";
    EXPECT_EQ(cue->starts(), before + 1);
    Step();
    // Hits both the other brick and the same one again, because the two share one cue and neither
    // may restart it.
    second->TakeDamage();
    first->TakeDamage();
    EXPECT_EQ(cue->starts(), before + 1) << "hits while the cue plays start it again";
    int frames = 0;
    // The limit of 600 frames turns a cue that never ends into a failed assertion instead of a
    // hang.
    while (cue->isPlaying() && frames < 600) {
        Step();
        ++frames;
    }
    ASSERT_FALSE(cue->isPlaying());
    second->TakeDamage();
    EXPECT_EQ(cue->starts(), before + 2) << "the next hit after the cue ended is heard";
}

TEST_F(HitFeedbackTest, OnlyABombShakesTheViewAndTheViewComesBackToRest) {
    ASSERT_NE(OpenBoard({{Index(4, 1), {1, 1}}, {Index(4, 5), {8, 1}}}), nullptr);
    Camera* camera = Camera::main();
    ASSERT_NE(camera, nullptr);
    auto* shake = camera->gameObject().GetComponent<BoardShake>();
    ASSERT_NE(shake, nullptr);
    const Vector3 rest = camera->transform().position();
    const Vector3 board = PoolerManager::Instance->transform().position();
    Item* plain = BrickAt(Index(4, 1));
    Item* bomb = BrickAt(Index(4, 5));
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(bomb, nullptr);

    // The plain brick goes first, while the view is still at rest; after the bomb, a shake could
    // not be put down to one brick or the other.
    plain->TakeDamage();
    Step(2);
    EXPECT_FALSE(shake->shaking()) << "a plain brick shook the view";
    EXPECT_EQ(camera->transform().position(), rest);

    bomb->TakeDamage();
    float moved = 0;
    for (int i = 0; i < 6; ++i) {
        Step();
        // A shake can pass close to the rest position on any single frame, so the largest distance
        // over six frames is what counts.
        moved = std::max(moved, Vector2::Distance(camera->transform().position().xy(), rest.xy()));
        EXPECT_EQ(PoolerManager::Instance->transform().position(), board) << "the board itself moved";
    }
    EXPECT_GT(moved, 0.01f);
    // Moving by the full amplitude on both axes at once gives a distance of about 1.41 amplitudes,
    // hence the factor 1.5.
    EXPECT_LE(moved, 1.5f * BoardShake::kAmplitude);  // light: under a tenth of a cell each way
    Step(30);
    EXPECT_FALSE(shake->shaking());
    EXPECT_EQ(camera->transform().position(), rest);
}

TEST_F(HitFeedbackTest, TheDangerStateTintsTheLowestRowOnlyAndGivesTheColoursBack) {
    ASSERT_NE(OpenBoard({{Index(0, 2), {1, 30}}, {Index(0, 6), {1, 30}}, {Index(1, 4), {1, 30}}}), nullptr);
    GameObject* danger = GameObject::FindIncludingInactive("dangreous");
    ASSERT_NE(danger, nullptr);
    auto* pulse = danger->GetComponent<DangerPulse>();
    ASSERT_NE(pulse, nullptr);
    Item* lowLeft = BrickAt(Index(0, 2));
    Item* lowRight = BrickAt(Index(0, 6));
    Item* above = BrickAt(Index(1, 4));
    ASSERT_NE(lowLeft, nullptr);
    ASSERT_NE(lowRight, nullptr);
    ASSERT_NE(above, nullptr);
    // Switching the object on is all the test does to start the pulse; the tint then comes from
    // stepping frames.
    danger->SetActive(true);
    bool tintedLow = false;
    for (int i = 0; i < 40; ++i) {
        Step();
        EXPECT_EQ(above->sprite->color, Color::White()) << "a row above the danger was tinted";
        // The tint comes and goes, so one frame with green below 0.8 is enough, while the upper
        // brick must stay white on all forty.
        tintedLow = tintedLow || lowLeft->sprite->color.g < 0.8f;
    }
    EXPECT_TRUE(tintedLow);
    // Two bricks stand in row 0. The loop samples only the left one's colour, so this count is
    // what covers the right one.
    EXPECT_EQ(pulse->tintedCount(), 2u);
    danger->SetActive(false);
    // No frame is stepped after the switch-off, so the colours must be restored during
    // SetActive(false) itself, not by a later update.
    EXPECT_EQ(lowLeft->sprite->color, Color::White());
    EXPECT_EQ(lowRight->sprite->color, Color::White());
}

}  // namespace
}  // namespace bv::test
