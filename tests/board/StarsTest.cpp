// Star thresholds, the lit and dimmed star effects, and the star bar that runs
// towards the score ratio (and waits while game time stands still).
#include <gtest/gtest.h>

#include "actors/EffectStar.h"
#include "board/PlayGameControll.h"
#include "platform/engine/Time.h"
#include "platform/ui/Image.h"
#include "support/PlaySceneFixture.h"

namespace bv::test {
namespace {

class Stars : public PlaySceneFixture {
protected:
    void SetUp() override {
        PlaySceneFixture::SetUp();
        WriteBallStarting("10");
        WriteLevel(1, "1.1");
        c = OpenPlay(1);
        ASSERT_NE(c, nullptr);
        ASSERT_NE(c->imgRunStar, nullptr);
        for (EffectStar* s : {c->effectStar1, c->effectStar2, c->effectStar3}) ASSERT_NE(s, nullptr);
    }
    static bool Lit(const EffectStar* s) { return s->img && s->img->sprite == s->starOn; }
    // Score `score` reached from a level start, in one SetStar call.
    void ScoreFromStart(int maxScore, int score) {
        c->maxScore = maxScore;
        c->star = 0;
        c->score = score;
        c->SetStar();
    }

    PlayGameControll* c = nullptr;
};

TEST_F(Stars, EachThresholdIsExactAndLightsItsStar) {
    struct Case {
        int maxScore;
        int score;
        int stars;
    };
    const Case cases[] = {
        {30, 9, 0},   {30, 10, 1},   {30, 20, 1},  {30, 21, 2},   {30, 30, 3},  // level 1
        {360, 251, 1}, {360, 252, 2},  // 360 x 0.7 is 252 exactly, not the double's 251.99
        {280, 195, 1}, {280, 196, 2}, {280, 279, 2}, {280, 280, 3}, {780, 546, 2}, {780, 545, 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE("max " + std::to_string(k.maxScore) + " score " + std::to_string(k.score));
        for (EffectStar* s : {c->effectStar1, c->effectStar2, c->effectStar3}) s->Reset();
        PlayGameControll::StarNum = 1;
        ScoreFromStart(k.maxScore, k.score);
        EXPECT_EQ(c->star, k.stars);
        if (k.stars > 0) {
            EXPECT_EQ(PlayGameControll::StarNum, k.stars);
        }
        EXPECT_EQ(Lit(c->effectStar1), k.stars >= 1);
        EXPECT_EQ(Lit(c->effectStar2), k.stars >= 2);
        EXPECT_EQ(Lit(c->effectStar3), k.stars >= 3);
    }
}

TEST_F(Stars, AScoreOfZeroDimsEveryStarAndEmptiesTheFirstStarsFill) {
    ScoreFromStart(30, 30);
    ASSERT_TRUE(Lit(c->effectStar3));
    Step(60);
    ScoreFromStart(30, 0);
    EXPECT_FALSE(Lit(c->effectStar1));
    EXPECT_FALSE(Lit(c->effectStar2));
    EXPECT_FALSE(Lit(c->effectStar3));
    EXPECT_EQ(c->setFillAmountOneStar, 0.0f);
}

TEST_F(Stars, TheBarRunsTowardsTheRatioAndWaitsWhileTimeStandsStill) {
    // One star already earned: this call only drives the bar.
    c->maxScore = 300;
    c->star = 1;
    c->setFillAmountOneStar = 0.05f;
    c->imgRunStar->fillAmount = 0.05f;
    c->score = 150;
    Time::SetTimeScale(0);
    Step();  // the bar's first step runs at once, on the last frame's time
    c->SetStar();
    Step(120);
    EXPECT_FLOAT_EQ(c->imgRunStar->fillAmount, 0.05f) << "no game time, no movement";
    Time::SetTimeScale(1);
    Step(30);
    const float half = c->imgRunStar->fillAmount;
    EXPECT_GT(half, 0.1f) << "the bar carries on once time runs again";
    EXPECT_LT(half, 0.5f) << "it eases, one frame's share at a time";
    Step(600);
    EXPECT_NEAR(c->imgRunStar->fillAmount, 0.5f, 1e-3);
}

TEST_F(Stars, ARatioBeyondFullStopsTheBarAtFull) {
    c->imgRunStar->fillAmount = 0;
    ScoreFromStart(30, 300);
    EXPECT_EQ(c->star, 3);
    Step(600);
    EXPECT_FLOAT_EQ(c->imgRunStar->fillAmount, 1.0f);
}

}  // namespace
}  // namespace bv::test
