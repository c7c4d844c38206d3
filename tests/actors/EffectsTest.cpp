// Effects: each returns to its pool after its time; the flash fade, the burst
// strip, the beam's sound and the progress star's hop.
#include <string>

#include "actors/AutoHide.h"
#include "actors/BoardSceneFixture.h"
#include "actors/BrokenControl.h"
#include "actors/EffectStar.h"
#include "actors/EffectTouch.h"
#include "actors/ObjectPooler.h"
#include "actors/PoolerManager.h"
#include "platform/audio/AudioSource.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Resources.h"
#include "platform/engine/Time.h"
#include "platform/render/Sprite.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/ui/Image.h"
#include "screens/SettingPause.h"

namespace bv::test {
namespace {

// Opening a board, here with a single brick, brings up the PoolerManager whose pools the tests
// borrow from.
class EffectsTest : public BoardSceneFixture {
protected:
    void SetUp() override {
        BoardSceneFixture::SetUp();
        OpenBoard({{Index(0, 0), {1, 5}}});
    }
    // The object is placed while still off, so an effect that starts on activation begins in the
    // right spot. Until it is switched on the pool counts it as free and could hand it out again.
    static GameObject* Show(ObjectPooler* pool, Vector3 at = {0, 0, 0}) {
        GameObject* go = pool->GetPooledObject();
        go->transform().SetPosition(at);
        go->SetActive(true);
        return go;
    }
};

TEST_F(EffectsTest, EachPooledEffectReturnsToItsPoolAfterItsTime) {
    PoolerManager* m = PoolerManager::Instance;
    // The start effect lasts 2 s. Were it still showing, its pool would lend a different object
    // and the "first in line" check would not describe an untouched pool.
    StepSeconds(2.1f);  // the level's own start effect has gone back to its pool
    struct Case {
        const char* what;
        ObjectPooler* pool;
        float seconds;  // -1: the template's own AutoHide delay; -2: the flash's hold and fade
    };
    const Case cases[] = {
        {"touch flash", m->effectTouchSquarePooler, -2},
        {"triangle flash", m->effectTouchTgtrPooler, -2},
        {"break burst", m->brokenPooler, 1.0f},
        {"level start", m->effectStartPooler, 2.0f},
        {"row blast", m->effectBoomHorizontalPooler, -1},
        {"column blast", m->effectBoomVerticalPooler, -1},
        {"area blast", m->effectBoomSquarePooler, -1},
        {"row beam", m->effectLazerHorizontalPooler, -1},
        {"column beam", m->effectLazerVerticalPooler, -1},
        {"extra-ball burst", m->effectPlusBallPooler, -1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        GameObject* go = Show(k.pool, {0, 8, 0});  // above the board: it touches no brick
        float seconds = k.seconds;
        // -2 has to be tested before the general negative case, which would otherwise catch it and
        // look for an AutoHide delay.
        if (seconds == -2) {
            auto* flash = go->GetComponent<EffectTouch>();
            ASSERT_NE(flash, nullptr);
            seconds = EffectTouch::kHoldSeconds + flash->timeDuration;
            EXPECT_LE(seconds, 0.5f) << "a hit's ripple must not linger in an emptied cell";
        } else if (seconds < 0) {
            auto* hide = go->GetComponent<AutoHide>();
            ASSERT_NE(hide, nullptr);
            EXPECT_TRUE(hide->offTime);
            seconds = hide->timeOff;
            EXPECT_GT(seconds, 0.0f);
        }
        // Read after activation, so the measured time covers only the effect's own life.
        const double shown = Time::time();
        ASSERT_TRUE(StepUntil([&] { return !go->activeSelf(); }, 300));
        // Allows two and a half frames, about 0.04 s, because an effect can only end on a frame
        // boundary.
        EXPECT_NEAR(Time::time() - shown, seconds, 2.5 / 60.0);
        EXPECT_EQ(k.pool->GetPooledObject(), go) << "free again, first in line";
    }
}

TEST_F(EffectsTest, TheTouchFlashHoldsThenGrowsAndFades) {
    // The fade as the rules give it, for a flash of one second.
    GameObject* go = PoolerManager::Instance->effectTouchSquarePooler->GetPooledObject();
    // The duration is changed while the object is still off, so the flash uses the one-second fade
    // from its very first frame.
    auto* flash = go->GetComponent<EffectTouch>();
    ASSERT_NE(flash, nullptr);
    flash->timeDuration = 1;
    go->SetActive(true);
    auto* sprite = go->GetComponent<SpriteRenderer>();
    // Four frames are about 0.067 s, still inside the hold, so neither alpha nor scale may have
    // moved.
    Step(4);  // within the first 0.1 s
    EXPECT_EQ(sprite->color.a, 1.0f);
    EXPECT_EQ(go->transform().localScale().x, 1.0f);
    // About 0.47 s after the start the flash is well into its fade but far from its end, so both
    // values must lie strictly between their limits.
    StepSeconds(0.4f);
    EXPECT_LT(flash->colora, 0.9f);
    EXPECT_GT(flash->scale, 1.0f);
    EXPECT_LT(flash->scale, EffectTouch::kGrowTo);
    EXPECT_EQ(sprite->color.a, flash->colora);
    EXPECT_EQ(go->transform().localScale().y, flash->scale);
    // Shown again, it starts over.
    go->SetActive(false);
    // A pooled flash is reused, so switching it on must undo the faded alpha and the grown scale
    // left by its last showing.
    go->SetActive(true);
    EXPECT_EQ(sprite->color.a, 1.0f);
    EXPECT_EQ(go->transform().localScale().x, 1.0f);
}

TEST_F(EffectsTest, TheBreakBurstPlaysItsStripThenHidesUntilItGoes) {
    GameObject* go = Show(PoolerManager::Instance->brokenPooler);
    auto* strip = go->GetComponent<SpriteRenderer>();
    ASSERT_EQ(strip->frameCount, 8);
    EXPECT_EQ(strip->frame, 0);
    // A quarter of a second in, either of two neighbouring frames is accepted, as the change may
    // fall just before or after this step.
    StepSeconds(0.25f);
    EXPECT_GE(strip->frame, 3);
    EXPECT_LE(strip->frame, 4);
    // At 0.6 s the strip is over but the object has a life of 1 s. For the rest of it only the
    // renderer is off, and the object is not yet free for its pool.
    StepSeconds(0.35f);
    EXPECT_FALSE(strip->enabled()) << "the strip has played";
    EXPECT_TRUE(go->activeSelf());
    StepUntil([&] { return !go->activeSelf(); }, 60);
    // The same object is shown again, so activation has to switch the renderer back on and rewind
    // the strip, or a second burst would be invisible.
    go->SetActive(true);
    EXPECT_TRUE(strip->enabled());
    EXPECT_EQ(strip->frame, 0);
}

TEST_F(EffectsTest, ABeamPlaysItsSoundOnlyWhenSoundIsOn) {
    for (bool on : {true, false}) {
        SCOPED_TRACE(on ? "sound on" : "sound off");
        // Set before the beam is shown, because the choice to play is made on activation. The last
        // pass leaves it off, and the fixture's TearDown turns it on again.
        SettingPause::sound = on;
        GameObject* go = Show(PoolerManager::Instance->effectLazerHorizontalPooler, {0, 8, 0});
        auto* hide = go->GetComponent<AutoHide>();
        ASSERT_TRUE(hide->lazer);
        ASSERT_NE(hide->audioLazer, nullptr);
        EXPECT_EQ(hide->audioLazer->isPlaying(), on);
        // Frees the beam at once, so the next pass does not run beside one that is still sounding.
        go->SetActive(false);
    }
}

class EffectStarTest : public EffectsTest {
protected:
    EffectStar* MakeStar(Vector2 at) {
        GameObject* go = GameObject::Create("Star");
        go->transform().SetLocalPosition({at.x, at.y, 0});
        // Image goes on before EffectStar, so the star finds it whenever it first looks.
        go->AddComponent<Image>();
        return go->AddComponent<EffectStar>();
    }
    static const Sprite* Shown(EffectStar* s) { return s->gameObject().GetComponent<Image>()->sprite; }
};

TEST_F(EffectStarTest, AWonStarHopsUpAndBackAndStaysLit) {
    EffectStar* star = MakeStar({100, 200});
    Step(1);
    EXPECT_EQ(Shown(star)->path(), "ui/star_off");
    star->Win();
    EXPECT_EQ(Shown(star)->path(), "ui/star_on");
    float peak = 0;
    ASSERT_TRUE(StepUntil(
        [&] {
            // Sampled once per frame, so the highest value seen can differ from the hop height by
            // up to one frame of travel.
            peak = std::max(peak, star->transform().localPosition().y);
            return star->end2;
        },
        120));
    // The turn back starts in the frame that reaches the top.
    EXPECT_NEAR(peak, 200 + EffectStar::kHopHeight, EffectStar::kHopSpeed / 60 + 1e-3);
    // Compared exactly: a star that stopped merely near its start would creep a little further
    // with each win.
    EXPECT_EQ(star->transform().localPosition(), Vector3(100, 200, 0));
    EXPECT_EQ(star->transform().localEulerAngles().z, 0.0f);
    EXPECT_EQ(Shown(star)->path(), "ui/star_on");
}

TEST_F(EffectStarTest, AResetDuringTheHopPutsItBackUnlitAndUnturned) {
    EffectStar* star = MakeStar({-50, 10});
    Step(1);
    star->Win();
    Step(10);
    // Makes sure the star is really in the air; otherwise the reset would have nothing to undo.
    ASSERT_NE(star->transform().localPosition().y, 10.0f);
    star->Reset();
    EXPECT_EQ(star->transform().localPosition(), Vector3(-50, 10, 0));
    EXPECT_EQ(star->transform().localEulerAngles().z, 0.0f);
    EXPECT_EQ(Shown(star)->path(), "ui/star_off");
    // Further frames show that the hop is cancelled and not just moved back, since a hop still
    // running would lift the star again.
    Step(5);
    EXPECT_EQ(star->transform().localPosition(), Vector3(-50, 10, 0)) << "the hop ended with the reset";
    EXPECT_EQ(star->transform().localEulerAngles().z, 0.0f);
}

TEST_F(EffectStarTest, AStarWonBeforeItsFirstFrameHopsFromWhereItStands) {
    EffectStar* star = MakeStar({30, 40});
    // No frame has run since the star was made, so its resting place cannot come from first-frame
    // setup alone. If it did, the hop would have no valid point to return to.
    star->Win();
    ASSERT_TRUE(StepUntil([&] { return star->end2; }, 120));
    EXPECT_EQ(star->transform().localPosition(), Vector3(30, 40, 0));
}

}  // namespace
}  // namespace bv::test
