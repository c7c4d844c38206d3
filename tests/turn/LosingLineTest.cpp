// The losing line ends the level or offers the one continue of the level; the
// warning line above it warns.
#include <gtest/gtest.h>

#include "board/PlayGameControll.h"
#include "platform/engine/GameObject.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/audio/AudioSource.h"
#include "screens/BackDeviceGame.h"
#include "screens/ControlSound.h"
#include "turn/CheckGameEndFail.h"
#include "turn/EndPanels.h"
#include "turn/TurnFixture.h"
#include "turn/TurnTestSupport.h"

namespace bv::test {
namespace {

// A full row of bricks in `row`, nothing else.
std::string OneRowLevel(int rows, int row) {
    // Cells are numbered row by row from the lowest, nine to a row, so row 1 fills cells 9 to 17.
    // Empty cells get the number 50 too; their code 0 keeps them from being bricks.
    std::vector<int> codes(static_cast<size_t>(rows * 9), 0), numbers(static_cast<size_t>(rows * 9), 50);
    for (int k = 0; k < 9; ++k) codes[static_cast<size_t>(row * 9 + k)] = 1;
    return LevelText(codes, numbers);
}

using LosingLine = TurnFixture;

// The placement and isShowAdBefore set up the loss; the remaining values are what the test expects
// of it.
struct LossCase {
    const char* name;
    PlayGameControll::PlacementIntersAds placement;
    bool isShowAdBefore;
    bool isShowAdAfter;
    int interstitials;
    int framesToPanel;  // after the first brick touches the line
};

// GoogleTest finds this by its name and signature and prints the case's name in its messages
// instead of the raw bytes.
void PrintTo(const LossCase& l, std::ostream* os) { *os << l.name; }

class LosingLineLoss : public LosingLine, public ::testing::WithParamInterface<LossCase> {};

TEST_P(LosingLineLoss, ARowCrossingIsOneLossWithOnePanel) {
    const LossCase& l = GetParam();
    // Row 0 is already the lowest, so a single advance takes it over the line.
    WriteLevel(1, OneRowLevel(9, 0));
    c = OpenPlay(1);
    c->placementIntersAds = l.placement;
    c->isShowAd = l.isShowAdBefore;
    c->endTurn = false;
    // EndTurn is called directly because EndVolley also waits for the board to stand still for a
    // second, and the panel would be open by then. The frames below have to be counted from the
    // moment the outcome changes.
    c->EndTurn();
    ASSERT_TRUE(StepUntil([] { return EndPanels::outcome() != EndPanels::Outcome::Playing; }, 120));
    EXPECT_STREQ(EndPanels::OutcomeName(), "lost");
    // Key "j" is 0 once the line is crossed; the tests below find 1 there while play goes on.
    EXPECT_EQ(PlayerPrefs::Instance().GetInt("j"), 0);
    EXPECT_EQ(BackDeviceGame::status, 10);
    EXPECT_EQ(EndPanels::endgameShows(), 0);
    // No panel has opened at the moment of the loss, and one has after this many frames: 1 under
    // AFTER, 18 (0.3 s) under BEFORE.
    Step(l.framesToPanel);
    EXPECT_EQ(EndPanels::endgameShows(), 1);
    Step(60);
    EXPECT_EQ(EndPanels::endgameShows(), 1) << "nine bricks crossing are one level end";
    EXPECT_EQ(c->isShowAd, l.isShowAdAfter);
    EXPECT_EQ(FakeAds::interstitials, l.interstitials);
    EXPECT_EQ(EndPanels::continueShows(), 0) << "no video is ready";
}

// Under AFTER a loss shows no advert and leaves isShowAd alone, since there the buttons deal with
// it. Under BEFORE losses alternate: false shows an interstitial and turns the flag true, true
// shows none and turns it false.
INSTANTIATE_TEST_SUITE_P(
    Placements, LosingLineLoss,
    ::testing::Values(LossCase{"After", PlayGameControll::PlacementIntersAds::AFTER, false, false, 0, 1},
                      LossCase{"BeforeWithInterstitial", PlayGameControll::PlacementIntersAds::BEFORE, false, true, 1, 18},
                      LossCase{"BeforeWithoutInterstitial", PlayGameControll::PlacementIntersAds::BEFORE, true, false, 0,
                               18}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LosingLine, ContinueIsOfferedOncePerLevel) {
    WriteLevel(1, OneRowLevel(9, 0));
    c = OpenPlay(1);
    c->placementIntersAds = PlayGameControll::PlacementIntersAds::AFTER;
    // Needed before the crossing: with no video ready the level ends at once, as the loss cases
    // above check.
    FakeAds::rewardedReady = true;
    EndVolley();
    EXPECT_STREQ(EndPanels::OutcomeName(), "continue");
    EXPECT_EQ(EndPanels::continueShows(), 1);
    EXPECT_EQ(PlayerPrefs::Instance().GetInt("j"), 0);

    // The video paid out: the board rises four rows and play goes on.
    c->clickAddBallButton_Tag = 0;
    // With the tag at 0, FinishAds takes the payout as the continue; with 7 it would be the end
    // panel's bonus.
    c->FinishAds();
    EXPECT_TRUE(CheckGameEndFail::checkWatchedVideos);
    // One frame short of the 0.5 s wait, so the root must still be one row down, where the losing
    // advance left it.
    Step(29);
    EXPECT_FLOAT_EQ(RootY(), -c->vectorUnit.y) << "the rise waits 0.5 s";
    Settle();
    // One advance down and four rows up: 1 - 4 = -3, which puts the root three rows above its
    // start.
    EXPECT_EQ(c->slAdvance, -3);
    EXPECT_NEAR(RootY(), 3 * c->vectorUnit.y, 1e-3);
    EXPECT_STREQ(EndPanels::OutcomeName(), "playing");
    EXPECT_EQ(PlayerPrefs::Instance().GetInt("j"), 1);
    EXPECT_EQ(ActiveBricks().size(), 9u) << "the row that crossed stays on the board";

    // Down again: the second crossing ends the level though a video is ready.
    for (int i = 0; i < 4; ++i) EndVolley();
    // Four volleys bring slAdvance from -3 back to 1, where row 0 crossed the first time.
    EXPECT_STREQ(EndPanels::OutcomeName(), "lost");
    EXPECT_EQ(EndPanels::continueShows(), 0) << "counted since play resumed";
    EXPECT_EQ(EndPanels::endgameShows(), 1);
}

TEST_F(LosingLine, ContinueTimingFollowsTheRiseSpeed) {
    WriteLevel(1, OneRowLevel(9, 2));
    c = OpenPlay(1);
    const float start = RootY();
    // Called directly, without a loss or a video, so only the rise itself is timed.
    c->ObjectMoveUp();
    Step(30);  // 0.5 s of wait
    const float afterWait = RootY();
    Step(30);  // then 4.5 units per second
    // One frame at 4.5 units per second is 0.075 units, so the tolerance lets the rise begin a
    // frame early or late around the end of the wait. The next half second must cover 2.25 units.
    EXPECT_NEAR(afterWait - start, 4.5f / 60, 0.08f);
    EXPECT_NEAR(RootY() - afterWait, 4.5f * 30 / 60, 0.08f);
    Settle();
    EXPECT_NEAR(RootY() - start, 4 * c->vectorUnit.y, 1e-3);
}

TEST_F(LosingLine, PickupsCrossWithoutEndingTheLevel) {
    // A brick high up keeps the level going.
    std::vector<int> codes(90, 0), numbers(90, 50);
    // Pickups fill the lowest row and cross on the first advance. The brick in cell 80 stands in
    // row 8, slot 8 (8 * 9 + 8), far from the line.
    for (int k = 0; k < 9; ++k) codes[static_cast<size_t>(k)] = 21;
    codes[80] = 1;
    WriteLevel(1, LevelText(codes, numbers));
    c = OpenPlay(1);
    EndVolley();
    EXPECT_STREQ(EndPanels::OutcomeName(), "playing");
    EXPECT_EQ(PlayerPrefs::Instance().GetInt("j"), 1);
}

TEST_F(LosingLine, BrickReachingTheLowestRowWarns) {
    // One advance takes row 1 to row 0, the lowest: near enough to warn, not over the line.
    WriteLevel(1, OneRowLevel(9, 1));
    c = OpenPlay(1);
    ASSERT_NE(c->dangreous, nullptr);
    EXPECT_FALSE(c->dangreous->activeSelf());
    EndVolley();
    EXPECT_TRUE(c->dangreous->activeSelf());
    EXPECT_STREQ(EndPanels::OutcomeName(), "playing");
}

TEST_F(LosingLine, APickupReachingTheLowestRowWarnsToo) {
    struct Case {
        const char* name;
        int code;
    };
    for (Case k : {Case{"laser", 18}, Case{"extra ball", 21}, Case{"spinner", 24}}) {
        SCOPED_TRACE(k.name);
        // The framework has already run SetUp for the first pass and will run TearDown after the
        // last, so each pass closes the old screen before it builds a new one.
        TearDown();
        SetUp();
        // One pickup in row 1, a brick high up to keep the level going.
        std::vector<int> codes(90, 0), numbers(90, 50);
        // Cell 13 is row 1, slot 4 (9 + 4), and reaches the lowest row with one advance. Cell 88
        // is in row 9, above the grid until that advance brings it to row 8.
        codes[13] = k.code;
        codes[88] = 1;
        WriteLevel(1, LevelText(codes, numbers));
        c = OpenPlay(1);
        ASSERT_NE(c, nullptr);
        ASSERT_NE(c->dangreous, nullptr);
        ASSERT_NE(ControlSound::instance, nullptr);
        ASSERT_NE(ControlSound::instance->soundWarning, nullptr);
        EXPECT_FALSE(c->dangreous->activeSelf());
        // Done by hand, not through EndVolley, so the sound is checked on the very frame the
        // warning appears and not after the board has settled.
        c->endTurn = false;
        c->EndTurn();
        ASSERT_TRUE(StepUntil([&] { return c->dangreous->activeSelf(); }, 300)) << "no warning";
        EXPECT_TRUE(ControlSound::instance->soundWarning->isPlaying());
        Settle();
        EXPECT_STREQ(EndPanels::OutcomeName(), "playing");
    }
}

TEST_F(LosingLine, BallsFlyThroughTheWarningLineWithoutAWarning) {
    // The bricks start in the top row, so even if the shot ends in an advance they are far above
    // the line, and a warning could come only from the ball.
    WriteLevel(1, OneRowLevel(9, 8));
    c = OpenPlay(1);
    ASSERT_NE(c, nullptr);
    ASSERT_NE(c->dangreous, nullptr);
    GameObject* line = GameObject::Find("Dangreous");
    ASSERT_NE(line, nullptr);
    // A ball sent down through the line from above it.
    PointerDown({0.0f, 2.0f});
    Step();
    PointerUp({0.0f, 2.0f});
    Step(240);
    EXPECT_FALSE(c->dangreous->activeSelf());
}

}  // namespace
}  // namespace bv::test
