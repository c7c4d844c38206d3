// The end of a volley: the board advances a row and the next level row enters
// at the top; an empty board keeps advancing; the last brick wins.
#include <gtest/gtest.h>

#include "board/PlayGameControll.h"
#include "platform/engine/GameObject.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/ui/Slider.h"
#include "screens/BackDeviceGame.h"
#include "turn/EndPanels.h"
#include "turn/TurnFixture.h"
#include "turn/TurnTestSupport.h"

namespace bv::test {
namespace {

// `rows` rows; cell i holds a brick numbered 100 + i from row `firstBrickRow` up.
std::string NumberedLevel(int rows, int firstBrickRow) {
    // Empty cells get a number too, but code 0. NumberedLevel(11, 4) gives 99 cells, with the
    // first brick at cell 36, numbered 136.
    std::vector<int> codes, numbers;
    for (int i = 0; i < rows * 9; ++i) {
        codes.push_back(i / 9 >= firstBrickRow ? 1 : 0);
        numbers.push_back(100 + i);
    }
    return LevelText(codes, numbers);
}

// Breaks every brick still standing, as the balls would: record first, then the object.
void BreakEveryBrick() {
    // stt is the brick's cell index in the level record, so the code cleared here belongs to the
    // object hidden next. Hiding alone would leave the record still listing the brick.
    for (const PlacedBrick& b : ActiveBricks()) {
        (*PlayGameControll::keysDim)[static_cast<size_t>(b.stt)] = 0;
        b.object->SetActive(false);
    }
}

using EndOfTurn = TurnFixture;

TEST_F(EndOfTurn, BoardMovesDownOneRowAfterAPauseAndTheNextRowEntersAtTheTop) {
    // Eleven rows, of which nine (81 cells) are laid at the start; two are left to enter from the
    // top.
    WriteLevel(1, NumberedLevel(11, 4));
    c = OpenPlay(1);
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->loaded, 81);

    const int requests = FakeAds::rewardedRequests;
    ASSERT_NE(c->slider, nullptr);
    c->slider->SetValue(0.2f);  // aimed with the slider
    // EndTurn is called directly here, so the flag is first put into its mid-volley state; its
    // return to true marks the board's arrival.
    c->endTurn = false;
    c->EndTurn();
    EXPECT_TRUE(c->ballEnd);
    EXPECT_FLOAT_EQ(c->slider->value(), 0.5f) << "the slider aims straight up again";
    EXPECT_EQ(FakeAds::rewardedRequests, requests + 1) << "a rewarded video is asked for when none is ready";
    Step(15);  // 0.25 s: still waiting
    EXPECT_FLOAT_EQ(RootY(), 0.0f);
    Step(15);  // the move started at 0.3 s, at 3 units per second
    // 30 frames are 0.5 s; less the 0.3 s pause, 12 frames of movement remain, or 0.6 units. The
    // tolerance of 0.06 allows for one frame's travel of 0.05.
    EXPECT_NEAR(RootY(), -3.0f * 12 / 60, 0.06f);
    EXPECT_FALSE(c->endTurn);
    ASSERT_TRUE(StepUntil([&] { return c->endTurn; }, 120));
    EXPECT_NEAR(RootY(), -(c->Yspace + 0.99f), 1e-4);
    EXPECT_EQ(c->slAdvance, 1);
    EXPECT_EQ(c->loaded, 90);

    // Cells 81..89 stand in the top row's slots 0..8, at the fixed top-row spots.
    int entered = 0;
    for (const PlacedBrick& b : ActiveBricks()) {
        if (b.stt < 81) continue;
        ++entered;
        EXPECT_EQ(b.value, 100 + b.stt);
        // The last nine spawn positions, 72..80, form the top row: cell 81 maps to 72 and cell 89
        // to 80.
        EXPECT_NEAR(b.position.x, c->positionSpawnItem[static_cast<size_t>(72 + b.stt - 81)].x, 1e-4);
        EXPECT_NEAR(b.position.y, c->positionSpawnItem[static_cast<size_t>(72 + b.stt - 81)].y, 1e-4);
    }
    EXPECT_EQ(entered, 9);
    // Running on until everything is quiet would expose a second advance that the checks at the
    // first arrival cannot see.
    Settle();
    EXPECT_EQ(c->slAdvance, 1) << "one volley moves the board one row";
    ExpectBoardMatchesRecord("after one advance");
}

TEST_F(EndOfTurn, ShortLastRowFillsOnlyItsSlots) {
    // 95 cells: the row entering from loaded 90 holds cells 90..94 in slots 0..4.
    std::vector<int> codes(95, 0), numbers(95, 1);
    // Two volleys take loaded from 81 to 90 and then to 95, not 99: the last step adds just the
    // five cells that exist.
    for (int i = 36; i < 95; ++i) codes[static_cast<size_t>(i)] = 1;
    WriteLevel(1, LevelText(codes, numbers));
    c = OpenPlay(1);
    EndVolley();
    EndVolley();
    EXPECT_EQ(c->loaded, 95);
    ExpectBoardMatchesRecord("after the short row entered");
}

TEST_F(EndOfTurn, EmptyBoardKeepsAdvancingUntilABrickShows) {
    // Rows 0..10 empty, a brick in row 11: three advances without input.
    std::vector<int> codes(12 * 9, 0), numbers(12 * 9, 5);
    // Cell 103, the middle of row 11. Rows 0..8 are laid at the start, so rows 9, 10 and 11 enter
    // one by one and loaded goes 90, 99, 108.
    codes[11 * 9 + 4] = 1;
    WriteLevel(1, LevelText(codes, numbers));
    c = OpenPlay(1);
    c->endTurn = false;
    c->EndTurn();
    ASSERT_TRUE(StepUntil([&] { return c->endTurn; }, 120));
    // endTurn turns true at the first stop although the board has two more rows to go.
    EXPECT_EQ(c->slAdvance, 1) << "aiming is allowed from the first arrival";
    Settle();
    EXPECT_EQ(c->slAdvance, 3);
    EXPECT_EQ(c->loaded, 108);
    EXPECT_EQ(ActiveBricks().size(), 1u);
    EXPECT_STREQ(EndPanels::OutcomeName(), "playing");
}

// The two unlocked values are the highest level stored under "b", before and after the win.
struct WinCase {
    const char* name;
    int level;
    int unlockedBefore;
    int unlockedAfter;
};

void PrintTo(const WinCase& w, std::ostream* os) { *os << w.name; }

class EndOfTurnWin : public TurnFixture, public ::testing::WithParamInterface<WinCase> {};

// The stored level becomes the played level plus one when that level is at or above it: 3 with 3
// gives 4, and 4 with 2 gives 5. Replaying 2 with 5 stored changes nothing.
TEST_P(EndOfTurnWin, LastBrickWinsAndUnlocksOnlyFromTheHighestLevel) {
    const WinCase& w = GetParam();
    std::vector<int> codes(81, 0), numbers(81, 3);
    // Cell 40 is the only brick, so breaking it empties the board and the turn ends in a win.
    codes[40] = 1;
    WriteLevel(w.level, LevelText(codes, numbers));
    PlayerPrefs::Instance().SetInt("b", w.unlockedBefore);
    c = OpenPlay(w.level);
    ASSERT_EQ(PlayerPrefs::Instance().GetInt("j"), 1);
    // With this placement the panel is expected within two frames, with no wait for an
    // interstitial.
    c->placementIntersAds = PlayGameControll::PlacementIntersAds::AFTER;
    BreakEveryBrick();
    c->endTurn = false;
    c->EndTurn();
    Step(2);
    EXPECT_STREQ(EndPanels::OutcomeName(), "won");
    EXPECT_EQ(EndPanels::endgameShows(), 1);
    EXPECT_EQ(PlayerPrefs::Instance().GetInt("b"), w.unlockedAfter);
    EXPECT_EQ(PlayerPrefs::Instance().GetInt("j"), 0);
    if (c->panelEndgame) {
        EXPECT_TRUE(c->panelEndgame->activeSelf());
    } else {
        EXPECT_EQ(BackDeviceGame::status, 10);
    }
    // One second runs past the 0.3 s pause before a board move, so a wrongly started advance would
    // have begun.
    Step(60);
    EXPECT_EQ(c->slAdvance, 0) << "a won level does not advance";
}

INSTANTIATE_TEST_SUITE_P(Levels, EndOfTurnWin,
                         ::testing::Values(WinCase{"HighestLevel", 3, 3, 4}, WinCase{"ReplayOfLowerLevel", 2, 5, 5},
                                           WinCase{"BeyondTheUnlocked", 4, 2, 5}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EndOfTurn, InterstitialBeforeThePanelAlternatesWithThePlacementBefore) {
    std::vector<int> codes(81, 0), numbers(81, 3);
    codes[40] = 1;
    WriteLevel(2, LevelText(codes, numbers));
    c = OpenPlay(2);
    c->placementIntersAds = PlayGameControll::PlacementIntersAds::BEFORE;
    // The cleared flag selects the interstitial for this end; showing the panel sets it, which
    // makes the next end skip the ad.
    c->isShowAd = false;
    BreakEveryBrick();
    c->endTurn = false;
    c->EndTurn();
    // Ten frames are 0.17 s, inside the 0.3 s wait; the 15 after them bring it to 0.42 s, past it.
    Step(10);
    EXPECT_STREQ(EndPanels::OutcomeName(), "won");
    EXPECT_EQ(FakeAds::interstitials, 1);
    EXPECT_EQ(EndPanels::endgameShows(), 0) << "the panel waits 0.3 s behind the interstitial";
    Step(15);
    EXPECT_EQ(EndPanels::endgameShows(), 1);
    EXPECT_TRUE(c->isShowAd);

    // The next end with the flag set shows the panel at once and clears it.
    EndPanels::Reset();
    // The count was reset, so the one show expected below belongs to this second end alone.
    c->EndTurn();
    Step(1);
    EXPECT_EQ(EndPanels::endgameShows(), 1);
    EXPECT_FALSE(c->isShowAd);
    EXPECT_EQ(FakeAds::interstitials, 1);
}

// Level 5 opens the rating prompt in place of the panel, but only after a turn.
TEST_F(EndOfTurn, LevelFiveRatingPromptOnlyAfterATurn) {
    std::vector<int> codes(81, 0), numbers(81, 3);
    codes[40] = 1;
    WriteLevel(5, LevelText(codes, numbers));
    PlayerPrefs::Instance().SetInt("b", 5);
    for (bool viaAdvance : {false, true}) {
        SCOPED_TRACE(viaAdvance ? "advance" : "end of turn");
        EndPanels::Reset();
        // Set again on each pass, because the win in the first pass raises it to 6.
        PlayerPrefs::Instance().SetInt("b", 5);
        c = OpenPlay(5);
        ASSERT_NE(c, nullptr);
        c->placementIntersAds = PlayGameControll::PlacementIntersAds::AFTER;
        BreakEveryBrick();
        c->endTurn = false;
        // Both ways reach a win on an empty board. Starting AdvanceBoard directly moves the board
        // a row and shows the normal panel; EndTurn finds the win before any move and opens the
        // rating prompt.
        if (viaAdvance)
            c->StartRoutine(c->AdvanceBoard());
        else
            c->EndTurn();
        Settle();
        EXPECT_STREQ(EndPanels::OutcomeName(), "won");
        EXPECT_EQ(PlayerPrefs::Instance().GetInt("b"), 6);
        EXPECT_EQ(EndPanels::endgameShows(), viaAdvance ? 1 : 0);
        if (c->panelGrade) {
            EXPECT_EQ(c->panelGrade->activeSelf(), !viaAdvance);
        }
        EXPECT_EQ(c->slAdvance, viaAdvance ? 1 : 0);
    }
}

TEST_F(EndOfTurn, RocketTurnLeavesTheBoardWhereItIs) {
    WriteLevel(1, NumberedLevel(10, 4));
    c = OpenPlay(1);
    PlayGameControll::isRocket = true;
    c->endTurn = false;
    c->EndTurn();
    // 1.5 s is far beyond the 0.3 s pause, so a board that was going to move would have left its
    // place.
    Step(90);
    EXPECT_EQ(c->slAdvance, 0);
    EXPECT_FLOAT_EQ(RootY(), 0.0f);
    // The turn uses up the flag, so the next volley advances the board again.
    EXPECT_FALSE(PlayGameControll::isRocket);
    EXPECT_FALSE(c->endTurn) << "a skill turn leaves endTurn as it was";
}

TEST_F(EndOfTurn, BoardCheckSeesOnlyBricks) {
    WriteLevel(1, NumberedLevel(9, 4));
    c = OpenPlay(1);
    // Rows 4 to 8 hold bricks: five rows of nine.
    EXPECT_EQ(c->GetHits().size(), 5u * 9u);
    BreakEveryBrick();
    EXPECT_EQ(c->GetHits().size(), 5u * 9u) << "GetHits keeps the stored result";
    // Only a new BoardCheck refreshes the stored hits; code that needs the current board must call
    // it before reading them.
    c->BoardCheck();
    EXPECT_TRUE(c->hits.empty());
}

}  // namespace
}  // namespace bv::test
