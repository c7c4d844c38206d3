// Every key the game reads at launch and at the start of play, stored damaged
// (a wrong type, out of range, not finite, huge or empty): each gives one log
// line naming the key, and the game still plays a volley to its end.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "actors/BallControll.h"
#include "board/PlayGameControll.h"
#include "platform/engine/Log.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/SceneManager.h"
#include "platform/prefs/PlayerPrefs.h"
#include "profile/AppInitInfo.h"
#include "scenes/SceneIndex.h"
#include "support/PlaySceneFixture.h"
#include "turn/EndPanels.h"
#include "turn/TurnTestSupport.h"

namespace bv::test {
namespace {

constexpr int kMaxInt = std::numeric_limits<int>::max();
constexpr float kInf = std::numeric_limits<float>::infinity();

struct BadValue {
    const char* name;
    const char* key;
    std::function<void(PlayerPrefs&, const std::string& key)> store;
    int open = 0;  // the level the map opens; 0 resumes the saved game
};

void PrintTo(const BadValue& b, std::ostream* os) { *os << b.name; }

auto StoreInt(int v) {
    return [v](PlayerPrefs& p, const std::string& k) { p.SetInt(k, v); };
}
auto StoreFloat(float v) {
    return [v](PlayerPrefs& p, const std::string& k) { p.SetFloat(k, v); };
}
auto StoreText(std::string v) {
    return [v](PlayerPrefs& p, const std::string& k) { p.SetString(k, v); };
}
// The long texts are made when their case runs, not when the table is: the
// table is built at every start of the test program, for every other test too.
auto StoreMade(std::string (*make)()) {
    return [make](PlayerPrefs& p, const std::string& k) { p.SetString(k, make()); };
}
// "9," a million times over: 2 million pieces and 2 MB of text.
std::string HugeSkinList() {
    std::string s;
    s.reserve(4u << 20);
    for (int i = 0; i < 1'000'000; ++i) s += "99,x,";
    return s + "1";
}
std::string LongDigits() { return std::string(100000, '7'); }
std::string HugeCodes() { return std::string(5u << 20, '1'); }

const BadValue kBadValues[] = {
    {"BricksAsText", "brick_number", StoreText("lots")},
    {"BricksNegative", "brick_number", StoreInt(-40)},
    {"BricksAsFloat", "brick_number", StoreFloat(1e30f)},
    {"RocketStockNegative", "rocket_num", StoreInt(-1)},
    {"BallsStockAsText", "temp_add_ball_num", StoreText("")},
    {"RemoveOneStockAsFloat", "destory_one", StoreFloat(2.5f)},
    {"MoveUpStockNegative", "move_up_one", StoreInt(std::numeric_limits<int>::min())},
    {"RemoveTwoStockAsText", "destory_two", StoreText("2")},
    {"SkinZero", "ball_skin", StoreInt(0)},
    {"SkinSixteen", "ball_skin", StoreInt(16)},
    {"SkinHuge", "ball_skin", StoreInt(kMaxInt)},
    {"SkinAsText", "ball_skin", StoreText("3")},
    {"OwnedSkinsEmpty", "have_ball_skin", StoreText("")},
    {"OwnedSkinsGarbage", "have_ball_skin", StoreText("a,,-4,99,3")},
    {"OwnedSkinsHuge", "have_ball_skin", StoreMade(HugeSkinList)},
    {"OwnedSkinsAsInt", "have_ball_skin", StoreInt(7)},
    {"SignDaysNegative", "sign_days", StoreInt(-3)},
    {"SignDaysHuge", "sign_days", StoreInt(1000)},
    {"AdClicksNegative", "Ad_Clicks", StoreInt(-9)},
    {"FirstAdClickAsInt", "FirstAdClickTime", StoreInt(5)},
    {"FirstAdClickHuge", "FirstAdClickTime", StoreMade(LongDigits)},
    {"UnlockedZero", "b", StoreInt(0), 1},  // "b" is read when a level is chosen
    {"UnlockedNegative", "b", StoreInt(-7), 1},
    {"UnlockedAtTheLimit", "b", StoreInt(kMaxInt), 1},
    {"UnlockedAsText", "b", StoreText("1"), 1},
    {"ResumeFlagSeven", "j", StoreInt(7)},
    {"ResumeFlagAsFloat", "j", StoreFloat(1.0f)},
    {"SavedLevelNegative", "o", StoreInt(-1), 1},  // read when a level is chosen
    {"SavedLevelZero", "e", StoreInt(0)},
    {"SavedLevelAsText", "e", StoreText("1")},
    {"SavedBallsNegative", "f", StoreInt(-50)},
    {"SavedBallsZero", "f", StoreInt(0)},
    {"SavedBallsHuge", "f", StoreInt(kMaxInt)},
    {"SavedScoreNegative", "d", StoreInt(-10)},
    {"SavedScoreAsText", "d", StoreText("100")},
    {"LaunchXInfinite", "m", StoreFloat(kInf)},
    {"LaunchXHuge", "m", StoreFloat(3e38f)},
    {"LaunchXNotANumber", "m", StoreFloat(std::nanf(""))},
    {"LaunchXAsInt", "m", StoreInt(1)},
    {"LaunchYInfinite", "n", StoreFloat(-kInf)},
    {"LaunchYFarAway", "n", StoreFloat(1e6f)},
    {"SavedCodesAsInt", "h", StoreInt(1)},
    {"SavedCodesHuge", "h", StoreMade(HugeCodes)},
    {"SavedNumbersAsFloat", "i", StoreFloat(4.0f)},
};

class BadStore : public PlaySceneFixture, public ::testing::WithParamInterface<BadValue> {};

TEST_P(BadStore, OneLineNamesTheKeyAndTheGameStillPlays) {
    const BadValue& bad = GetParam();
    WriteBallStarting("3\n3");
    WriteLevel(1, Filled(2, 1, 2));
    // A valid profile and a saved game of level 1, then the one damaged key.
    PlayerPrefs& prefs = PlayerPrefs::Instance();
    prefs.SetInt("b", 1);
    prefs.SetInt("j", 1);
    prefs.SetInt("e", 1);
    prefs.SetInt("o", 1);
    prefs.SetInt("f", 3);
    prefs.SetInt("d", 20);
    prefs.SetFloat("m", 0.5f);
    prefs.SetFloat("n", -5.6f);
    prefs.SetString("h", "1,1,1,1,1,1,1,1,1,0,0,0,0,0,0,0,0,0");
    prefs.SetString("i", "2,2,2,2,2,2,2,2,2,0,0,0,0,0,0,0,0,0");
    prefs.SetString("have_ball_skin", "1,2");
    prefs.SetInt("ball_skin", 2);
    prefs.SetString("FirstAdClickTime", "2026-12-23 09:00:00");
    bad.store(prefs, bad.key);

    LogCapture log;
    PlayGameControll* c = OpenPlay(bad.open);
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(SceneManager::activeSceneIndex(), scenes::kPlay);
    EXPECT_EQ(Runtime::Get().exitCode(), 0) << log.Text();
    EXPECT_EQ(log.CountContaining("'" + std::string(bad.key) + "'"), 1) << log.Text();

    // Playable: a level, balls to fire, a skin to fire them in, and the volley ends.
    EXPECT_GE(PlayGameControll::levelPlaying, 1);
    EXPECT_GE(AppInitInfo::skin, 1);
    EXPECT_LE(AppInitInfo::skin, 15);
    EXPECT_GE(AppInitInfo::bricks, 0);
    ASSERT_GE(PlayGameControll::totalBall, 1);
    ASSERT_TRUE(StepUntil([&] { return c->endTurn; }, 120)) << "aiming never allowed";
    PointerDown({0.5f, 2.0f});
    Step();
    PointerUp({0.5f, 2.0f});
    Step();
    ASSERT_FALSE(c->endTurn) << "the volley did not start";
    EXPECT_TRUE(StepUntil([&] { return c->endTurn || EndPanels::outcome() != EndPanels::Outcome::Playing; },
                          60 * 30))
        << "the volley never ended";
    EXPECT_TRUE(std::isfinite(BallControll::posEnd.x));
}

INSTANTIATE_TEST_SUITE_P(Keys, BadStore, ::testing::ValuesIn(kBadValues),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace bv::test
