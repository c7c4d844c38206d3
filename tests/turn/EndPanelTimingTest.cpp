// When the end and continue panels act: Next and Replay by placement (the
// interstitial, the isShowAd flip and the 0.2 s wait), the panel's stars one
// every 0.5 s, and a continue press that leaves the countdown running.
#include <gtest/gtest.h>

#include "actors/EffectStar.h"
#include "board/PlayGameControll.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"
#include "platform/ui/Image.h"
#include "turn/ControlContinue.h"
#include "turn/ControlEndgame.h"
#include "turn/EndPanels.h"
#include "turn/TurnFixture.h"

namespace bv::test {
namespace {

using Placement = PlayGameControll::PlacementIntersAds;

// Four levels are just enough for the placement test: its three Next cases go from level 1 to 4,
// and the two Replay cases stay on 4.
class EndPanelTiming : public TurnFixture {
protected:
    void SetUp() override {
        TurnFixture::SetUp();
        WriteBallStarting("10\n10\n10\n10");
        for (int n = 1; n <= 4; ++n) WriteLevel(n, Filled(1, 1, 50));
        c = OpenPlay(1);
        ASSERT_NE(c, nullptr);
        ASSERT_NE(c->panelEndgame, nullptr);
        panel = c->panelEndgame->GetComponent<ControlEndgame>();
        ASSERT_NE(panel, nullptr);
    }
    // The panel is not closed here first, so a caller that opens it again must have waited for it
    // to close, as the placement test does on each pass.
    void Open(bool win, int stars) {
        PlayGameControll::StarNum = stars < 1 ? 1 : stars;
        c->star = stars;
        EndPanels::ShowEndgame(win);
        ASSERT_TRUE(c->panelEndgame->activeSelf());
    }
    // Seconds from now until the panel closes (the new level has started).
    double SecondsUntilClosed() {
        // Measured on the game's clock, which moves with the stepped frames. The limit of 60
        // frames is one second, well above the longest expected wait of 0.2 s.
        const double start = Time::time();
        EXPECT_TRUE(StepUntil([&] { return !c->panelEndgame->activeSelf(); }, 60));
        return Time::time() - start;
    }
    static bool Lit(const EffectStar* s) { return s && s->img && s->img->sprite == s->starOn; }

    ControlEndgame* panel = nullptr;
};

TEST_F(EndPanelTiming, NextAndReplayShowTheInterstitialTheirPlacementCallsForAndWaitForIt) {
    struct Case {
        const char* name;
        bool next;  // else replay
        Placement placement;
        bool isShowAdBefore;
        int interstitials;
        bool isShowAdAfter;
        double wait;
    };
    // Under AFTER, Next alternates: with isShowAd false it shows an advert and sets the flag, with
    // true it skips the advert and clears it. Replay shows one even when the flag is already set.
    // BEFORE shows none here, leaves the flag alone and does not wait.
    const Case cases[] = {
        {"Next, AFTER, no advert last time", true, Placement::AFTER, false, 1, true, 0.2},
        {"Next, AFTER, an advert last time", true, Placement::AFTER, true, 0, false, 0.2},
        {"Next, BEFORE", true, Placement::BEFORE, false, 0, false, 0.0},
        {"Replay, AFTER", false, Placement::AFTER, true, 1, true, 0.2},
        {"Replay, BEFORE", false, Placement::BEFORE, false, 0, false, 0.0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Open(k.next, 1);
        // Set once the panel is open, so the press starts from exactly this case's values.
        c->placementIntersAds = k.placement;
        c->isShowAd = k.isShowAdBefore;
        // The counter runs on through all cases, so each one is judged by the difference.
        const int before = FakeAds::interstitials;
        const int level = PlayGameControll::levelPlaying;
        Click(k.next ? "ButtonNext" : "ButtonRetry");
        Step();
        EXPECT_EQ(FakeAds::interstitials, before + k.interstitials);
        EXPECT_EQ(c->isShowAd, k.isShowAdAfter);
        const double waited = SecondsUntilClosed() + 1.0 / 60;  // the press's own frame
        EXPECT_GE(waited, k.wait - 1e-6);
        // Two frames of slack: a 0.2 s wait may measure up to about 0.233 s, and no wait up to
        // about 0.033 s.
        EXPECT_LE(waited, k.wait + 2.0 / 60 + 1e-6);
        EXPECT_EQ(PlayGameControll::levelPlaying, k.next ? level + 1 : level);
        EXPECT_TRUE(c->endTurn) << "the new level is playable";
    }
}

TEST_F(EndPanelTiming, ThePanelsStarsLightOneEveryHalfSecond) {
    Open(true, 3);
    const double opened = Time::time();
    auto lit = [&] {
        int n = 0;
        for (EffectStar* s : panel->effectStar) n += Lit(s) ? 1 : 0;
        return n;
    };
    // Each change is sampled 0.05 s before and after its half second; the last sample, at 2.5 s,
    // shows that the count stays at three.
    for (auto [at, stars] : {std::pair{0.45, 0}, {0.55, 1}, {0.95, 1}, {1.05, 2}, {1.45, 2}, {1.55, 3}, {2.5, 3}}) {
        StepUntil([&] { return Time::time() - opened >= at; });
        EXPECT_EQ(lit(), stars) << at << " s after the panel opened";
    }
}

TEST_F(EndPanelTiming, PressingContinueLeavesTheCountdownRunning) {
    ASSERT_NE(c->panelContinue, nullptr);
    auto* offer = c->panelContinue->GetComponent<ControlContinue>();
    ASSERT_NE(offer, nullptr);
    FakeAds::rewardedReady = true;  // shown, but this video never pays
    EndPanels::ShowContinue();
    Step();
    Click("ButtonContinue");
    Step();
    // Read after the press, so the next 30 frames must take off 0.5 s; the tolerance is a little
    // over one frame.
    const float left = offer->timeBuyRuby;
    Step(30);
    EXPECT_NEAR(offer->timeBuyRuby, left - 0.5f, 0.02f) << "the countdown goes on behind the video";
    // The limit is the time left plus one second, in frames: 4 s left would allow 300. As the
    // video never pays, the countdown runs out and the level is lost.
    ASSERT_TRUE(StepUntil([] { return EndPanels::endgameShows() > 0; }, static_cast<int>(60 * (left + 1))));
    EXPECT_STREQ(EndPanels::OutcomeName(), "lost");
}

}  // namespace
}  // namespace bv::test
