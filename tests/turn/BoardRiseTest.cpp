// Rises push the top rows out through the removal zone; as the board comes
// back down, each of them enters again from the top with the codes and
// numbers the level record holds by then, and no row still on the board is
// laid a second time. Every cell is checked at every stop.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "board/PlayGameControll.h"
#include "platform/prefs/PlayerPrefs.h"
#include "turn/TurnFixture.h"
#include "turn/TurnTestSupport.h"

namespace bv::test {
namespace {

struct RiseCase {
    const char* name;
    int rows;            // level rows; rows 0..3 stay empty so nothing is lost
    int advancesBefore;
    int riseRows;        // 1: the move-up skill, 4: the continue
    int advancesAfter;
    int loadedAfterRise;
};

void PrintTo(const RiseCase& r, std::ostream* os) { *os << r.name; }

class BoardRise : public TurnFixture, public ::testing::WithParamInterface<RiseCase> {
protected:
    void Rise(int rows) {
        if (rows == 4) {
            c->clickAddBallButton_Tag = 0;  // the continue video has paid out
            c->FinishAds();
        } else {
            c->MoveUpOneLine();
        }
        Settle();
    }
};

TEST_P(BoardRise, EveryRowPushedOutEntersAgainAndNoneTwice) {
    const RiseCase& r = GetParam();
    const int cells = r.rows * 9;
    std::vector<int> codes(static_cast<size_t>(cells), 0), numbers(static_cast<size_t>(cells), 0);
    for (int i = 36; i < cells; ++i) {
        codes[static_cast<size_t>(i)] = i % 7 == 0 ? 2 : 1;
        numbers[static_cast<size_t>(i)] = 100 + i;
    }
    WriteLevel(1, LevelText(codes, numbers));
    c = OpenPlay(1);
    ASSERT_NE(c, nullptr);
    ExpectBoardMatchesRecord("at the start");
    for (int i = 0; i < r.advancesBefore; ++i) {
        EndVolley();
        ExpectBoardMatchesRecord("advance " + std::to_string(i + 1));
    }

    // The top row on the board. If the rise pushes it out, its record changes
    // while it is away (its doubled brick now counts as hit once, a neighbour
    // as broken): it must come back as the record says, not as it left.
    std::vector<int>& keys = *PlayGameControll::keysDim;
    std::vector<int>& values = *PlayGameControll::valuesDim;
    const int topRow = std::min(c->slAdvance + 8, r.rows - 1);
    const int slBefore = c->slAdvance;
    Rise(r.riseRows);
    EXPECT_EQ(c->slAdvance, slBefore - r.riseRows);
    EXPECT_EQ(c->loaded, r.loadedAfterRise);
    const bool pushedOut = topRow - c->slAdvance > 8;
    int changed = -1, broken = -1;
    if (pushedOut) {
        for (int k = 0; k < 9; ++k) {
            const int cell = topRow * 9 + k;
            if (keys[static_cast<size_t>(cell)] == 2 && changed < 0)
                changed = cell;
            else if (broken < 0)
                broken = cell;
        }
        ASSERT_GE(changed, 0);
        ASSERT_GE(broken, 0);
        keys[static_cast<size_t>(changed)] = 1;
        values[static_cast<size_t>(changed)] = 5;
        keys[static_cast<size_t>(broken)] = 0;
    }
    ExpectBoardMatchesRecord("after the rise");
    for (int i = 0; i < r.advancesAfter; ++i) {
        EndVolley();
        ExpectBoardMatchesRecord("advance " + std::to_string(i + 1) + " after the rise");
        // Rows enter up to the level's last cell, never past it.
        EXPECT_LE(c->loaded, cells) << "advance " << i + 1 << " after the rise";
        if (r.rows == 9) {
            EXPECT_EQ(c->loaded, cells) << "a one-screen level has every cell on the board";
        }
    }
    if (pushedOut && topRow - c->slAdvance <= 8) {
        // The changed row is back: the hit brick shows its live number, the
        // broken one stays away (both checked above); say so plainly too.
        bool seen = false;
        for (const PlacedBrick& b : ActiveBricks()) {
            EXPECT_NE(b.stt, broken);
            if (b.stt == changed) {
                seen = true;
                EXPECT_EQ(b.value, 5);
            }
        }
        EXPECT_TRUE(seen) << "the hit brick did not come back";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rises, BoardRise,
    ::testing::Values(
        // Rows still entering: the rows above the grid are the rise's height.
        RiseCase{"ContinueWhileRowsEnter", 15, 3, 4, 5, 72},
        RiseCase{"SkillWhileRowsEnter", 12, 2, 1, 3, 90},
        RiseCase{"SkillAtTheStart", 12, 0, 1, 2, 72},
        // Every row has entered and the top one has come down since: fewer rows
        // go over the top than the rise is high.
        RiseCase{"ContinueAfterTheLastRowEntered", 10, 3, 4, 4, 72},
        RiseCase{"SkillAfterTheLastRowEntered", 10, 2, 1, 3, 90},
        // A one-screen level (81 cells): a rise at the start pushes its top
        // row out, and it comes back; later rises push nothing out.
        RiseCase{"SkillAtTheStartOfAOneScreenLevel", 9, 0, 1, 2, 72},
        RiseCase{"SkillInAOneScreenLevel", 9, 1, 1, 2, 81},
        RiseCase{"SkillLateInAOneScreenLevel", 9, 3, 1, 2, 81}),
    [](const auto& info) { return std::string(info.param.name); });

using ContinueRise = TurnFixture;

TEST_F(ContinueRise, SavesTheRaisedBoard) {
    std::vector<int> codes(13 * 9, 0), numbers(13 * 9, 0);
    for (int i = 36; i < 13 * 9; ++i) codes[static_cast<size_t>(i)] = 1, numbers[static_cast<size_t>(i)] = i;
    WriteLevel(1, LevelText(codes, numbers));
    c = OpenPlay(1);
    EndVolley();
    EndVolley();
    PlayerPrefs::Instance().SetInt("j", 0);  // as the loss left it
    c->clickAddBallButton_Tag = 0;
    c->FinishAds();
    Settle();
    EXPECT_EQ(c->slAdvance, -2);
    EXPECT_EQ(PlayerPrefs::Instance().GetInt("j"), 1);
    const std::string h = PlayerPrefs::Instance().GetString("h");
    EXPECT_EQ(h.substr(h.size() - 36), ",0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0");
}

}  // namespace
}  // namespace bv::test
