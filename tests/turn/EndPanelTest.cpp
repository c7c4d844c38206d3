// The end-of-level panel: what the cleared and lost forms credit, record and
// send, the video bonus, and where Next leads.
#include "board/PlayGameControll.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/services/Analytics.h"
#include "platform/ui/Text.h"
#include "profile/AppInitInfo.h"
#include "turn/ControlEndgame.h"
#include "turn/EndPanels.h"
#include "turn/TurnFixture.h"

namespace bv::test {
namespace {

// The fixture writes seven levels and seven starting-ball lines, so level 7 is the last one the
// game can start; the test on Next relies on that.
class EndPanel : public TurnFixture {
protected:
    void SetUp() override {
        TurnFixture::SetUp();
        WriteBallStarting("10\n10\n10\n10\n10\n10\n10");
        for (int n = 1; n <= 7; ++n) WriteLevel(n, Filled(1, 1, 50));
        c = OpenPlay(1);
        panel = c->panelEndgame->GetComponent<ControlEndgame>();
    }
    // Opens the panel the way the end of a turn does, for `stars` stars.
    void Open(bool win, int stars) {
        // A test may open the panel several times. Closing it first makes the check on activeSelf
        // below prove this call opened it, not an earlier one.
        c->panelEndgame->SetActive(false);
        PlayGameControll::StarNum = stars < 1 ? 1 : stars;
        c->star = stars;
        EndPanels::ShowEndgame(win);
        ASSERT_TRUE(c->panelEndgame->activeSelf());
    }
    // Returns the names of all events recorded so far in the data directory, in recorded order, so
    // a test has to compare against a count taken beforehand.
    std::vector<std::string> Events() {
        std::vector<std::string> names;
        for (auto& e : Analytics::ReadAll(dataDir())) names.push_back(e.event);
        return names;
    }
    ControlEndgame* panel = nullptr;
    PlayerPrefs& prefs = PlayerPrefs::Instance();
};

TEST_F(EndPanel, ClearedFormPaysByStarsAndOffersTheTripledVideoBonus) {
    struct Case {
        int stars;
        bool videoReady;
        int paid;
        int offer;
    };
    // The offer is three times the pay when a video is ready and equals the pay when none is: two
    // stars pay 20 and offer 60, or 20 without a video.
    for (Case k : {Case{1, false, 10, 10}, Case{2, false, 20, 20}, Case{3, false, 30, 30}, Case{1, true, 10, 30},
                   Case{2, true, 20, 60}, Case{3, true, 30, 90}}) {
        // Reset on each pass, so the total is 100 plus this case's pay and not a running sum.
        AppInitInfo::bricks = 100;
        FakeAds::rewardedReady = k.videoReady;
        Open(true, k.stars);
        EXPECT_EQ(AppInitInfo::bricks, 100 + k.paid) << k.stars;
        EXPECT_EQ(prefs.GetInt("brick_number"), 100 + k.paid) << "credited the moment the panel opens";
        EXPECT_EQ(ControlEndgame::score, k.offer);
        EXPECT_EQ(panel->Number_->text, "+" + std::to_string(k.paid));
        EXPECT_EQ(panel->WatchVideo->activeSelf(), k.videoReady);
        if (k.videoReady) {
            EXPECT_EQ(panel->WatchNumber->text, "+" + std::to_string(k.offer));
        }
        EXPECT_TRUE(panel->butNext->activeSelf());
        EXPECT_FALSE(panel->butReplay->activeSelf());
    }
}

TEST_F(EndPanel, WatchingTheBonusPaysTheOfferThroughTheRewardHandOff) {
    FakeAds::rewardedReady = true;
    AppInitInfo::bricks = 0;
    Open(true, 2);
    ASSERT_EQ(AppInitInfo::bricks, 20);
    panel->WatchVideoAddBrick();
    EXPECT_FALSE(panel->WatchVideo->activeSelf()) << "the bonus is offered once";
    // The press only leaves tag 7 behind. The fake network's video does nothing, so no bonus is
    // paid until FinishAds is called below; it pays by the tag and clears it.
    ASSERT_EQ(c->clickAddBallButton_Tag, 7);
    c->FinishAds();  // the video paid out
    EXPECT_EQ(AppInitInfo::bricks, 20 + 60);
    EXPECT_EQ(prefs.GetInt("brick_number"), 80);
    EXPECT_EQ(c->clickAddBallButton_Tag, 0);

    // With no video ready the press only hides the button, and leaves no tag.
    FakeAds::rewardedReady = false;
    Open(true, 1);
    FakeAds::rewardedReady = false;
    panel->WatchVideoAddBrick();
    EXPECT_EQ(c->clickAddBallButton_Tag, 0);
}

TEST_F(EndPanel, BestStarsAreOnlyRaisedAndTheLostFormRecordsNothing) {
    PlayGameControll::levelPlaying = 7;
    // The best star count is kept under the level number as text. Two stars leave the stored 3
    // alone, but are stored once the key is gone.
    prefs.SetInt("7", 3);
    Open(true, 2);
    EXPECT_EQ(prefs.GetInt("7"), 3) << "never lowered";
    prefs.DeleteKey("7");
    Open(true, 2);
    EXPECT_EQ(prefs.GetInt("7"), 2);

    // Level 6 has not been won in this test, so a key "6" could come only from the lost form.
    PlayGameControll::levelPlaying = 6;
    AppInitInfo::bricks = 5;
    // The wins above have recorded events of their own; counting from here leaves exactly the two
    // of the loss, in order.
    const auto before = Events().size();
    // Three stars are passed on purpose: nothing is recorded because the level was lost, not
    // because no stars were earned.
    Open(false, 3);
    EXPECT_EQ(AppInitInfo::bricks, 5);
    EXPECT_FALSE(prefs.HasKey("6"));
    EXPECT_FALSE(panel->Win->activeSelf());
    EXPECT_TRUE(panel->butReplay->activeSelf());
    auto events = Events();
    ASSERT_EQ(events.size(), before + 2);
    EXPECT_EQ(events[before], "game_lose");
    EXPECT_EQ(events[before + 1], "game_lose_level");
}

TEST_F(EndPanel, NextStartsTheFollowingLevelAndTheLastLevelIsPlayedAgain) {
    // With BEFORE, Next starts the level without the advert wait, so two frames are enough.
    c->placementIntersAds = PlayGameControll::PlacementIntersAds::BEFORE;
    Open(true, 1);
    panel->ButtonNext();
    Step(2);
    EXPECT_EQ(PlayGameControll::levelPlaying, 2);
    EXPECT_FALSE(c->panelEndgame->activeSelf());
    EXPECT_EQ(c->txtStage->text, "Stage - 2");

    PlayGameControll::levelPlaying = 7;  // the last level the starting-ball list knows
    Open(true, 1);
    LogCapture log;
    panel->ButtonNext();
    Step(2);
    EXPECT_EQ(PlayGameControll::levelPlaying, 7);
    EXPECT_TRUE(log.Contains("last one"));
    EXPECT_TRUE(c->endTurn) << "level 7 is playable again";
}

}  // namespace
}  // namespace bv::test
