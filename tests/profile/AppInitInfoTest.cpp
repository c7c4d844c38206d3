// Loading the player profile at launch.
#include <chrono>

#include "platform/engine/Log.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/services/Clock.h"
#include "profile/AppInitInfo.h"
#include "support/RuntimeFixture.h"

namespace bv::test {
namespace {

// The loaded profile lives in static fields that outlast a test, so it is reset before each test
// and again afterwards.
class AppInitInfoTest : public RuntimeFixture {
protected:
    void SetUp() override {
        RuntimeFixture::SetUp();
        AppInitInfo::ResetToProcessStart();
    }
    void TearDown() override {
        AppInitInfo::ResetToProcessStart();
        RuntimeFixture::TearDown();
    }
    PlayerPrefs& prefs = PlayerPrefs::Instance();
};

TEST_F(AppInitInfoTest, FreshInstallGetsDefaultsAndCreatesOnlyTheOwnedSkinsKey) {
    AppInitInfo::InitInfo();
    EXPECT_EQ(AppInitInfo::bricks, 0);
    for (int stock : {AppInitInfo::rocketNum, AppInitInfo::tempAddBallNum, AppInitInfo::destoryOne,
                      AppInitInfo::moveUpOne, AppInitInfo::destoryTwo})
        EXPECT_EQ(stock, 2);
    EXPECT_EQ(AppInitInfo::skin, 1);
    EXPECT_EQ(AppInitInfo::have_skin, std::vector<int32_t>{1});
    EXPECT_EQ(AppInitInfo::SignDays, 0);
    EXPECT_EQ(AppInitInfo::AdClicks, 0);
    auto entries = prefs.AllEntries();
    // Defaults are held in memory only: apart from the owned skins, loading writes nothing to an
    // empty store.
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].key, "have_ball_skin");
    EXPECT_EQ(prefs.GetString("have_ball_skin"), "1");
}

TEST_F(AppInitInfoTest, StoredValuesWinOverDefaultsEvenWhenZero) {
    prefs.SetInt("brick_number", 340);
    prefs.SetInt("rocket_num", 0);
    prefs.SetInt("destory_two", 7);
    prefs.SetInt("ball_skin", 10);
    prefs.SetString("have_ball_skin", "1,3,10");
    prefs.SetInt("sign_days", 4);
    AppInitInfo::InitInfo();
    EXPECT_EQ(AppInitInfo::bricks, 340);
    EXPECT_EQ(AppInitInfo::rocketNum, 0) << "a stored 0 is not the default";
    EXPECT_EQ(AppInitInfo::destoryTwo, 7);
    // This key was not stored, so it takes its default even though its neighbours were loaded.
    EXPECT_EQ(AppInitInfo::tempAddBallNum, 2);
    EXPECT_EQ(AppInitInfo::skin, 10);
    EXPECT_EQ(AppInitInfo::have_skin, (std::vector<int32_t>{1, 3, 10}));
    EXPECT_EQ(AppInitInfo::SignDays, 4);
    // Passes if the key is missing or still 0, and fails only if loading wrote a non-zero stock
    // over it.
    EXPECT_FALSE(prefs.HasKey("rocket_num") && prefs.GetInt("rocket_num") != 0);
}

TEST_F(AppInitInfoTest, AdvertTapPeriodResetsAfterTwoWholeDays) {
    using namespace std::chrono;
    struct Case {
        hours ago;
        bool firstTapKnown;
        int stored;
        int expected;
    };
    // 47 hours keeps the count, while exactly 48 already clears it. With no first tap time stored,
    // the count of 7 is cleared as well.
    for (const Case& c : {Case{hours{47}, true, 10, 10}, Case{hours{48}, true, 10, 0}, Case{hours{200}, true, 4, 0},
                          Case{hours{1}, false, 7, 0}}) {
        // Without this, the last case would find the first tap time left by the case before it.
        prefs.DeleteAll();
        prefs.SetInt("Ad_Clicks", c.stored);
        if (c.firstTapKnown) prefs.SetString("FirstAdClickTime", Clock::Format(Clock::Now() - c.ago));
        AppInitInfo::InitInfo();
        EXPECT_EQ(AppInitInfo::AdClicks, c.expected) << c.ago.count() << " h";
        if (c.firstTapKnown && c.expected == 0) {
            // The fallback of -1 tells a stored 0 from a missing key, so this proves the reset was
            // written back.
            EXPECT_EQ(prefs.GetInt("Ad_Clicks", -1), 0);
            EXPECT_TRUE(prefs.HasKey("FirstAdClickTime")) << "left until the next counted tap";
        }
    }
}

TEST_F(AppInitInfoTest, DamagedOwnedSkinsKeepTheStartingSkinAndSayWhatWasDropped) {
    prefs.SetString("have_ball_skin", "3,abc,,99,5");
    // The capture has to exist before loading starts, since that is when the dropped pieces are
    // logged.
    LogCapture log;
    AppInitInfo::InitInfo();
    // The text "abc", the empty piece and 99 are dropped, while 3 and 5 survive. Skin 1 is not in
    // the stored list but is added at the front.
    EXPECT_EQ(AppInitInfo::have_skin, (std::vector<int32_t>{1, 3, 5}));
    EXPECT_TRUE(log.Contains("abc"));
}

}  // namespace
}  // namespace bv::test
