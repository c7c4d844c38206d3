// The saved game: what the texts hold after advances and rises, what a
// restore shows, and the quit check that counts a cleared board as won.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "actors/BallControll.h"
#include "actors/PoolerManager.h"
#include "board/PlayGameControll.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Runtime.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/render/TextRenderer.h"
#include "turn/EndPanels.h"
#include "turn/TurnFixture.h"
#include "support/RuntimeFixture.h"
#include "turn/TurnTestSupport.h"

namespace bv::test {
namespace {

// Empty text gives no pieces, and a trailing comma adds no empty last piece, so a stray comma at
// the end has to be checked on the text itself.
std::vector<std::string> Split(const std::string& text) {
    std::vector<std::string> out;
    std::stringstream in(text);
    for (std::string piece; std::getline(in, piece, ',');) out.push_back(piece);
    return out;
}

// Cell i holds code 1 + i % 3 and number 1000 + i (zeros below row 4, so no
// brick reaches the losing line in a few advances).
std::string CountingLevel(int cells) {
    std::vector<int> codes, numbers;
    // The first 36 cells are four empty rows of nine, yet they carry numbers too. No two cells
    // share a number, so a text shifted by even one cell shows up in the comparison.
    for (int i = 0; i < cells; ++i) {
        codes.push_back(i < 36 ? 0 : 1 + i % 3);
        numbers.push_back(1000 + i);
    }
    return LevelText(codes, numbers);
}

// The texts hold exactly the cells `from` down to `to` of the record, then `zeros` empty cells.
void ExpectSavedCells(int from, int to, int zeros) {
    // Needs keysDim and valuesDim to point at the live record, and `from` to be no lower than
    // `to`. A failed ASSERT leaves this helper only; the calling test goes on.
    PlayerPrefs& prefs = PlayerPrefs::Instance();
    const std::string h = prefs.GetString("h"), i = prefs.GetString("i");
    ASSERT_FALSE(h.empty());
    EXPECT_NE(h.back(), ',');
    const std::vector<std::string> codes = Split(h), numbers = Split(i);
    // Both ends count: 116 down to 27 is 90 cells, and 116 down to 0 with 18 zeros is 135.
    const size_t expected = static_cast<size_t>(from - to + 1 + zeros);
    ASSERT_EQ(codes.size(), expected);
    ASSERT_EQ(numbers.size(), expected);
    size_t n = 0;
    // The text starts with the highest cell, so n moves forward through the pieces while c moves
    // down through the record.
    for (int c = from; c >= to; --c, ++n) {
        EXPECT_EQ(codes[n], std::to_string((*PlayGameControll::keysDim)[static_cast<size_t>(c)])) << "cell " << c;
        EXPECT_EQ(numbers[n], std::to_string((*PlayGameControll::valuesDim)[static_cast<size_t>(c)])) << "cell " << c;
    }
    // n carries on from the last record cell, so the empty cells are expected at the end of the
    // text, which is the bottom of the grid.
    for (; n < expected; ++n) {
        EXPECT_EQ(codes[n], "0");
        EXPECT_EQ(numbers[n], "0");
    }
}

struct TextCase {
    const char* name;
    std::vector<int> keys, values;  // by cell index
    int slAdvance;
    const char* h;
    const char* i;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name in failures instead
// of the raw bytes of the struct.
void PrintTo(const TextCase& t, std::ostream* os) { *os << t.name; }

class SavedGameTexts : public RuntimeFixture, public ::testing::WithParamInterface<TextCase> {
protected:
    // The test points static pointers into one component's own vectors, so the statics are reset
    // before the base fixture is torn down.
    void TearDown() override {
        PlayGameControll::ResetStatics();
        RuntimeFixture::TearDown();
    }
};

TEST_P(SavedGameTexts, BoardTextsRunFromTheTopCellDownToTheGridBottom) {
    const TextCase& t = GetParam();
    // No level is opened: the component gets its record by hand, so the texts depend on nothing
    // but keys, values and slAdvance.
    auto* c = GameObject::Create("PlayGameControll", false)->AddComponent<PlayGameControll>();
    c->keys = t.keys;
    c->values = t.values;
    PlayGameControll::keysDim = &c->keys;
    PlayGameControll::valuesDim = &c->values;
    // A positive value drops that many rows from the bottom of the record, a negative one adds
    // that many empty rows below it. With 1 and 18 cells, cells 17 down to 9 are written.
    c->slAdvance = t.slAdvance;
    c->SaveGame();
    EXPECT_EQ(PlayerPrefs::Instance().GetString("h"), t.h);
    EXPECT_EQ(PlayerPrefs::Instance().GetString("i"), t.i);
    EXPECT_EQ(c->strKey, t.h);

    // Read back, the first saved cell is cell 0 again.
    c->valueData = {t.h, t.i};
    c->LoadDataMapPlaying();
    // At most one of the two is above zero: slAdvance 1 gives from = 9 and zeros = 0, while -1
    // gives from = 0 and zeros = 9.
    const size_t from = static_cast<size_t>(std::max(0, t.slAdvance * 9));
    const size_t zeros = static_cast<size_t>(std::max(0, -t.slAdvance * 9));
    // When the rows passed cover the whole record, nothing is left; testing that first also keeps
    // the unsigned subtraction from wrapping. One row risen over 3 cells gives 3 - 0 + 9 = 12.
    ASSERT_EQ(c->keys.size(), from < t.keys.size() ? t.keys.size() - from + zeros : 0);
    for (size_t k = 0; k < c->keys.size(); ++k)
        EXPECT_EQ(c->keys[k], k < zeros ? 0 : t.keys[k - zeros + from]) << "cell " << k;
}

// GoogleTest builds the test names from the case names, which must therefore be unique and hold
// nothing but letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Texts, SavedGameTexts,
    ::testing::Values(TextCase{"AtTheStart", {0, 2, 1}, {0, 6, 5}, 0, "1,2,0", "5,6,0"},
                      TextCase{"OneRowRisen", {0, 2, 1}, {0, 6, 5}, -1, "1,2,0,0,0,0,0,0,0,0,0,0",
                               "5,6,0,0,0,0,0,0,0,0,0,0"},
                      TextCase{"OneRowPassed",
                               {1, 1, 1, 1, 1, 1, 1, 1, 1, 3, 0, 0, 0, 0, 0, 0, 0, 4},
                               {9, 9, 9, 9, 9, 9, 9, 9, 9, 7, 0, 0, 0, 0, 0, 0, 0, 8},
                               1,
                               "4,0,0,0,0,0,0,0,3",
                               "8,0,0,0,0,0,0,0,7"},
                      TextCase{"EveryRowPassed", {1, 1, 1}, {2, 2, 2}, 1, "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

using SavedGame = TurnFixture;

// What leaving the play screen does to the board before another screen opens.
void LeaveBoard() {
    // The pools are children of the manager, so an offset left on its transform would carry over
    // to the next board.
    PoolerManager::Instance->OffAllObject();
    PoolerManager::Instance->transform().SetPosition({0, 0, 0});
}

TEST_F(SavedGame, RightAfterTheStartEveryCellIsSaved) {
    WriteLevel(1, CountingLevel(117));
    c = OpenPlay(1);
    ASSERT_NE(c, nullptr);
    // All 13 rows are in the save, including those above the 81 cells of the first placement.
    ExpectSavedCells(116, 0, 0);
    PlayerPrefs& prefs = PlayerPrefs::Instance();
    EXPECT_EQ(prefs.GetInt("j"), 1);
    EXPECT_EQ(prefs.GetInt("e"), 1);
    EXPECT_EQ(prefs.GetInt("o"), 1);
    EXPECT_EQ(prefs.GetInt("f"), PlayGameControll::totalBall);
    EXPECT_EQ(prefs.GetInt("d"), 0);
    EXPECT_EQ(prefs.GetInt("g"), c->maxScore);
    // "m" and "n" are the x and y of the launch point; a restore puts them into posBallFirst.
    EXPECT_FLOAT_EQ(prefs.GetFloat("m"), 0.0f);
    EXPECT_FLOAT_EQ(prefs.GetFloat("n"), -5.6f);
}

TEST_F(SavedGame, AfterThreeAdvancesTheRowsPassedAreLeftOut) {
    WriteLevel(1, CountingLevel(117));
    c = OpenPlay(1);
    // A brick hit meanwhile is saved with its live code and number.
    (*PlayGameControll::keysDim)[100] = 1;
    (*PlayGameControll::valuesDim)[100] = 7;
    for (int i = 0; i < 3; ++i) EndVolley();
    ASSERT_EQ(c->slAdvance, 3);
    // Three rows passed are cells 0 to 26, so the texts stop at cell 27.
    ExpectSavedCells(116, 27, 0);
    // The text counts down from cell 116, so cell 100 is piece 116 - 100 = 16.
    EXPECT_EQ(Split(PlayerPrefs::Instance().GetString("i"))[16], "7");
}

TEST_F(SavedGame, AfterAContinueFromTwoAdvancesTheTextsEndWithTwoEmptyRows) {
    WriteLevel(1, CountingLevel(117));
    c = OpenPlay(1);
    EndVolley();
    EndVolley();
    // The tag has to be set before FinishAds, which takes the continue here and moves slAdvance
    // from 2 to -2, four rows back up.
    c->clickAddBallButton_Tag = 0;
    c->FinishAds();
    Settle();
    ASSERT_EQ(c->slAdvance, -2);
    ExpectSavedCells(116, 0, 18);

    // Restored, the two lowest grid rows are empty and the board stands two rows higher.
    const std::vector<int> before = *PlayGameControll::keysDim;
    // The keys were copied above because reopening leaves keysDim with a different, longer record.
    LeaveBoard();
    c = OpenPlay(0);
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(PlayGameControll::keysDim->size(), 117u + 18u);
    for (size_t i = 0; i < 18; ++i) EXPECT_EQ((*PlayGameControll::keysDim)[i], 0);
    // Two empty rows now lie underneath, so old cell i is found at i + 18.
    for (size_t i = 0; i < 117; ++i) EXPECT_EQ((*PlayGameControll::keysDim)[i + 18], before[i]) << "cell " << i;
    for (const PlacedBrick& b : ActiveBricks()) {
        // The lowest brick was in cell 36, row 4; it is now in cell 54, and 54 / 9 = 6.
        EXPECT_GE(b.stt / 9, 4 + 2) << "nothing below the old row 4, two rows up";
        EXPECT_NEAR(b.position.y, GridPosition(b.stt / 9, b.stt % 9).y, 1e-3);
    }
}

TEST_F(SavedGame, RestoredGameShowsTheSavedLaunchPointScoreAndCount) {
    WriteLevel(3, CountingLevel(90));
    PlayerPrefs& prefs = PlayerPrefs::Instance();
    prefs.SetInt("b", 3);
    prefs.SetInt("j", 1);
    prefs.SetInt("e", 3);
    prefs.SetInt("o", 3);
    prefs.SetInt("f", 42);
    prefs.SetInt("d", 200);
    prefs.SetFloat("m", 1.25f);
    prefs.SetFloat("n", -5.6f);
    // Highest cell first: cell 2 holds code 1, cell 1 is empty and cell 0 holds code 2, which
    // makes two bricks.
    prefs.SetString("h", "1,0,2");
    prefs.SetString("i", "9,0,4");
    c = OpenPlay(3);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(PlayGameControll::levelPlaying, 3);
    EXPECT_EQ(PlayGameControll::totalBall, 42);
    EXPECT_EQ(c->score, 200);
    EXPECT_EQ(c->posBallFirst, (Vector2{1.25f, -5.6f}));
    EXPECT_EQ(BallControll::posEnd, (Vector2{1.25f, -5.6f}));
    ASSERT_NE(c->ballImageStart, nullptr);
    EXPECT_TRUE(c->ballImageStart->activeSelf());
    EXPECT_NEAR(c->ballImageStart->transform().position().x, 1.25f, 1e-5);
    ASSERT_NE(c->txtSllBallStart, nullptr);
    EXPECT_EQ(c->txtSllBallStart->text, "x42");
    // Stars come back from the saved score: level 3's maximum is 270, 70 % is 189.
    EXPECT_EQ(c->star, 2);
    // Three cells, not the 90 of the level text, show that the board came from the save.
    EXPECT_EQ(PlayGameControll::keysDim->size(), 3u);
    EXPECT_EQ(ActiveBricks().size(), 2u);
    // The restore writes a fresh save of what it restored.
    EXPECT_EQ(prefs.GetString("h"), "1,0,2");
    EXPECT_EQ(prefs.GetInt("j"), 1);
}

TEST_F(SavedGame, SavedGameWithoutALevelStartsTheUnlockedLevelFresh) {
    WriteLevel(2, CountingLevel(81));
    // "e" is left unset on purpose and reads as level 0, which sends the start to the level in
    // "b".
    PlayerPrefs& prefs = PlayerPrefs::Instance();
    prefs.SetInt("b", 2);
    prefs.SetInt("j", 1);
    prefs.SetString("h", "1,1,1");
    prefs.SetString("i", "5,5,5");
    LogCapture log;
    c = OpenPlay(0);
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(log.Contains("SAVE: saved game names level 0"));
    EXPECT_EQ(PlayGameControll::levelPlaying, 2);
    // The level's own 81 cells, not the three in the saved texts.
    EXPECT_EQ(PlayGameControll::keysDim->size(), 81u);
    EXPECT_EQ(prefs.GetInt("e"), 2);
}

TEST_F(SavedGame, ASavedLevelOutsideTheShippedOnesIsDroppedAndTheProgressKept) {
    // "Stage - 500" from a hand-edited save: winning it would store b=501 and unlock every level.
    UseShippedLevels();
    // 201 is the first number past the 200 levels, and the last one is so large that adding one to
    // it just reaches the int limit.
    for (int saved : {201, 500, 2147483646}) {
        SCOPED_TRACE(saved);
        TearDown();
        SetUp();
        UseShippedLevels();
        PlayerPrefs& prefs = PlayerPrefs::Instance();
        // "b" is the progress and has to survive; the saved level, ball count, score and board
        // below have to go.
        prefs.SetInt("b", 3);
        prefs.SetInt("j", 1);
        prefs.SetInt("e", saved);
        prefs.SetInt("o", saved);
        prefs.SetInt("f", 40);
        prefs.SetInt("d", 900);
        prefs.SetInt("brick_number", 77);
        prefs.SetString("h", "1,1,1");
        prefs.SetString("i", "5,5,5");
        LogCapture log;
        c = OpenPlay(0);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(log.CountContaining("SAVE: saved game names level " + std::to_string(saved) +
                                      ", outside the 200 shipped levels; dropping it"),
                  1)
            << log.Text();
        EXPECT_EQ(PlayGameControll::levelPlaying, 3) << "the newest unlocked level, afresh";
        EXPECT_EQ(c->score, 0);
        EXPECT_NE(PlayGameControll::totalBall, 40);
        EXPECT_EQ(prefs.GetInt("e"), 3) << "the fresh start replaced the damaged save";
        EXPECT_NE(prefs.GetString("h"), "1,1,1");
        EXPECT_EQ(prefs.GetInt("b"), 3) << "progress kept";
        EXPECT_EQ(prefs.GetInt("brick_number"), 77);
    }
}

TEST_F(SavedGame, TheContinueWithoutASavedLevelPastTheLastLevelOpensTheLastLevel) {
    // "b" one past the last level is what winning everything leaves; the save names no level.
    UseShippedLevels();
    // Both values must end at level 200: one just past the last level and one far beyond it.
    for (int b : {201, 1000000}) {
        SCOPED_TRACE(b);
        TearDown();
        SetUp();
        UseShippedLevels();
        PlayerPrefs& prefs = PlayerPrefs::Instance();
        prefs.SetInt("b", b);
        prefs.SetInt("j", 1);
        prefs.SetString("h", "1,1,1");
        prefs.SetString("i", "5,5,5");
        LogCapture log;
        c = OpenPlay(0);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(PlayGameControll::levelPlaying, 200) << log.Text();
        EXPECT_FALSE(log.Contains("LEVEL: ball_starting")) << "not refused as content";
        EXPECT_EQ(prefs.GetInt("e"), 200);
        // The limit applies to the level being opened, while the stored progress keeps its value.
        EXPECT_EQ(prefs.GetInt("b"), b);
    }
}

TEST_F(SavedGame, ASavedGameWhoseFallbackLevelIsRefusedWritesNoSave) {
    // Level 0 in the save; "b" = 61 is past the fixture's 8 starting-ball lines,
    // so the fallback is the last of them, level 8, which has no level text.
    PlayerPrefs& prefs = PlayerPrefs::Instance();
    prefs.SetInt("b", 61);
    prefs.SetInt("j", 1);
    prefs.SetString("h", "1,1,1");
    prefs.SetString("i", "5,5,5");
    LogCapture log;
    c = OpenPlay(0);
    EXPECT_TRUE(log.Contains("LEVEL: mapdata8: no level text")) << log.Text();
    // HasKey is needed here, since GetInt gives 0 for a missing key and could not tell it from a
    // stored zero.
    EXPECT_FALSE(prefs.HasKey("e")) << "no save of a level that never started";
    EXPECT_FALSE(prefs.HasKey("f"));
    EXPECT_EQ(prefs.GetString("h"), "1,1,1") << "the old save is left as it was";
}

TEST_F(SavedGame, AtQuitAnEmptyRestoredRecordIsWonAndARefusedLevelIsNot) {
    struct Case {
        const char* name;
        bool levelText;  // else the level is refused
        int unlockedAfter;
    };
    for (Case k : {Case{"empty saved board", true, 4}, Case{"refused content", false, 3}}) {
        SCOPED_TRACE(k.name);
        TearDown();
        SetUp();
        // Without this text the fallback to level 3 finds nothing to load and the level is
        // refused.
        if (k.levelText) WriteLevel(3, CountingLevel(81));
        PlayerPrefs& prefs = PlayerPrefs::Instance();
        prefs.SetInt("b", 3);
        prefs.SetInt("j", 1);
        // Level 0 makes the refused case fall back to "b", which is 3.
        prefs.SetInt("e", k.levelText ? 3 : 0);
        prefs.SetInt("o", 3);
        prefs.SetInt("f", 10);
        prefs.SetString("h", "");
        prefs.SetString("i", "");
        if (!k.levelText) prefs.SetInt("b", 3);
        c = OpenPlay(k.levelText ? 3 : 0);
        // The component exists even when its level is refused, so the quit check runs in both
        // cases.
        ASSERT_NE(c, nullptr);
        Runtime::Get().Quit();
        // An empty record has no brick left, which counts as a win and unlocks level 4; a refused
        // level has no bricks either but must leave "b" at 3.
        EXPECT_EQ(prefs.GetInt("b"), k.unlockedAfter);
        EXPECT_STREQ(EndPanels::OutcomeName(), k.levelText ? "won" : "playing");
    }
}

struct QuitCase {
    const char* name;
    bool laterRowHoldsABrick;
    bool brickLeftOnBoard;
    int unlockedAfter;
    int savedFlagAfter;
};

void PrintTo(const QuitCase& q, std::ostream* os) { *os << q.name; }

class SavedGameQuit : public TurnFixture, public ::testing::WithParamInterface<QuitCase> {};

TEST_P(SavedGameQuit, ClearedBoardAtQuitUnlocksTheNextLevel) {
    const QuitCase& q = GetParam();
    // Ten rows of nine, one more than the first placement covers. Cells 40 and 41 lie in row 4 and
    // are on the board from the start, while cell 85 is in row 9 and still waiting in the record.
    std::vector<int> codes(90, 0), numbers(90, 4);
    codes[40] = 1;
    codes[41] = 1;
    if (q.laterRowHoldsABrick) codes[85] = 1;
    WriteLevel(4, LevelText(codes, numbers));
    PlayerPrefs& prefs = PlayerPrefs::Instance();
    prefs.SetInt("b", 4);
    c = OpenPlay(4);
    ASSERT_NE(c, nullptr);
    for (const PlacedBrick& b : ActiveBricks()) {
        // The skipped brick stays both in the record and on the board, so the level is not
        // cleared.
        if (q.brickLeftOnBoard && b.stt == 41) continue;
        (*PlayGameControll::keysDim)[static_cast<size_t>(b.stt)] = 0;
        // A broken brick leaves a zero in the record and an inactive object, so both are set here.
        b.object->SetActive(false);
    }
    Runtime::Get().Quit();
    EXPECT_EQ(prefs.GetInt("b"), q.unlockedAfter);
    // "j" marks a game that can be continued: a win at quit clears it, an unfinished board keeps
    // it at 1.
    EXPECT_EQ(prefs.GetInt("j"), q.savedFlagAfter);
    EXPECT_STREQ(EndPanels::OutcomeName(), q.unlockedAfter == 5 ? "won" : "playing");
}

// BrickStillToCome quits with no brick in sight but a code left in cell 85, so an empty board
// alone is not enough for a win.
INSTANTIATE_TEST_SUITE_P(Quits, SavedGameQuit,
                         ::testing::Values(QuitCase{"Cleared", false, false, 5, 0},
                                           QuitCase{"BrickStillToCome", true, false, 4, 1},
                                           QuitCase{"BrickOnTheBoard", false, true, 4, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace bv::test
