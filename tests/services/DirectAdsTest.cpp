// The dormant direct path: unit ids by platform, the interstitial that stops
// game time while open, the banner flags, and its rewarded video, which pays
// out through the same one-frame-later hand-off.
#include <gtest/gtest.h>

#include "board/PlayGameControll.h"
#include "platform/engine/Time.h"
#include "services/AdsFixture.h"
#include "services/GoogleAds.h"
#include "services/GoogleAdsManager.h"
#include "services/OM_AdManager.h"
#include "profile/AppInitInfo.h"

namespace bv::test {
namespace {

using ads::AdFormat;

// Adds a simulated direct SDK beside the mediation one. The factory is set after
// AdsFixture::SetUp, because that call resets the static factories and would wipe it.
class DirectAds : public AdsFixture {
protected:
    void SetUp() override {
        AdsFixture::SetUp();
        AppInitInfo::isFirstOpenApp = true;
        GoogleAdsManager::sdkFactory = [this]() -> std::unique_ptr<ads::MobileAdsSdk> {
            auto s = std::make_unique<ads::SimulatedMobileAdsSdk>(Quick());
            // Borrowed from the object handed over below; it stays null until the direct path
            // first asks for its SDK.
            mobile = s.get();
            return s;
        };
    }
    // Order matters: Install creates the facade that holds the manager, and the platform is put in
    // before InitDirectAds so that the direct adverts start with that platform's unit ids.
    GoogleAdsManager& Start(const char* platform = "Android") {
        Install();
        GoogleAdsManager& g = *OM_AdManager::ads->googleAdsManager;
        g.platform = platform;
        g.InitDirectAds();
        return g;
    }
    ads::SimulatedMobileAdsSdk* mobile = nullptr;
};

TEST_F(DirectAds, UnitIdsAreTheTestIdsOnPhonesAndNothingElsewhere) {
    Install();
    GoogleAdsManager& g = *OM_AdManager::ads->googleAdsManager;
    const struct {
        const char* platform;
        const char* banner;
        const char* video;
    } cases[] = {
        {"Android", "ca-app-pub-3940256099942544/6300978111", "ca-app-pub-3940256099942544/5224354917"},
        {"iOS", "ca-app-pub-3940256099942544/2934735716", "ca-app-pub-3940256099942544/1712485313"},
        {"Linux", "", ""},
    };
    // The getters follow `platform` as it stands at each call, so one manager serves all the rows
    // and InitDirectAds is not needed.
    for (const auto& k : cases) {
        g.platform = k.platform;
        EXPECT_EQ(g.GetDirectBannerId(), k.banner) << k.platform;
        EXPECT_EQ(g.GetDirectVideoId(), k.video) << k.platform;
    }
    EXPECT_TRUE(GoogleAdsManager::isTestAds());
}

TEST_F(DirectAds, StartsOncePerRunAndIsQuietUntilStarted) {
    Install();
    OM_AdManager::RequestDirectInterstitial();  // not started: nothing, no failure
    EXPECT_EQ(OM_AdManager::ads->googleAdsManager->googleAds, nullptr);
    GoogleAdsManager& g = *OM_AdManager::ads->googleAdsManager;
    g.platform = "Android";
    g.InitDirectAds();
    GoogleAds* first = g.googleAds.get();
    ASSERT_NE(first, nullptr);
    // Compared by address: a second start must keep the existing GoogleAds, because a new one
    // would lose the subscribed handlers and any loaded advert.
    g.InitDirectAds();
    EXPECT_EQ(g.googleAds.get(), first);
    EXPECT_EQ(first->interstitialId, "ca-app-pub-3940256099942544/1033173712");
    EXPECT_TRUE(GoogleAds::isInited);
}

TEST_F(DirectAds, AnOpenInterstitialStopsGameTimeAndItsCloseAsksForTheNextOne) {
    Start();
    OM_AdManager::RequestDirectInterstitial();
    ASSERT_NE(mobile, nullptr);
    EXPECT_EQ(mobile->lastRequest().testDevices,
              (std::vector<std::string>{"SIMULATOR", "bv-test-device-0001"}));
    StepSeconds(0.6f);
    ASSERT_TRUE(GoogleAds::isInterstitialLoaded);
    EXPECT_TRUE(OM_AdManager::IsInterstitialLoaded());
    OM_AdManager::RequestIntertitial();
    EXPECT_EQ(Calls("RequestInterstitial"), 0) << "the facade skips the mediation request while one is held";

    OM_AdManager::ShowDirectInterstitial();
    // The flag falls in the show call itself, before any frame runs, so a held interstitial counts
    // as used from that moment.
    EXPECT_FALSE(GoogleAds::isInterstitialLoaded);
    Step();
    EXPECT_EQ(Time::timeScale(), 0.0f);
    // The advert runs out its 2 s although timeScale is 0, so its length is not measured in game
    // time.
    StepSeconds(2.1f);
    EXPECT_EQ(Time::timeScale(), 1.0f);
    // The same facade request was skipped above, when the count stayed 0. It gets through now
    // because the held interstitial has been used.
    EXPECT_EQ(Calls("RequestInterstitial"), 1) << "closing asks the facade for the next interstitial";
}

TEST_F(DirectAds, BannerShowsOnlyWhenAskedAndAFailedOneIsDroppedForReload) {
    Start();
    OM_AdManager::RequestDirectBanner();
    StepSeconds(0.6f);
    ASSERT_TRUE(GoogleAds::isbannerLoaded);
    const std::string id = OM_AdManager::ads->googleAdsManager->googleAds->bannerId;
    EXPECT_FALSE(mobile->network().IsBannerVisible(id)) << "hidden on load unless asked to show";
    OM_AdManager::ShowDirectBanner();
    EXPECT_TRUE(GoogleAds::isShowOnLoaded);
    EXPECT_TRUE(mobile->network().IsBannerVisible(id));
    // A click on the banner must not take it down: the show flag still holds a frame later.
    ASSERT_TRUE(mobile->network().ClickBanner(id));
    Step();
    EXPECT_TRUE(OM_AdManager::IsBannerShowOnLoaded());

    // Makes the next banner load come back without an advert, which drives the failure path on a
    // banner that is already showing.
    mobile->network().ForceNextLoads(AdFormat::Banner, ads::LoadOutcome::NoFill);
    OM_AdManager::RequestDirectBanner();
    StepSeconds(0.6f);
    EXPECT_FALSE(GoogleAds::isbannerLoaded);
    EXPECT_FALSE(GoogleAds::isShowOnLoaded);
    // A failure clears both the loaded flag and the wish to show, drops the view and leaves this
    // flag as the mark that a banner is still to be loaded.
    EXPECT_TRUE(GoogleAds::isReloadBanner);
    EXPECT_FALSE(OM_AdManager::ads->googleAdsManager->googleAds->hasBannerView());
}

TEST_F(DirectAds, ItsVideoPaysOnlyWhenWatchedAndThenThroughTheHandOff) {
    WriteLevel(1, Filled(2, 1, 40));
    WriteBallStarting("10");
    PlayGameControll* pc = OpenPlay(1);
    ASSERT_NE(pc, nullptr);
    GoogleAdsManager& g = Start();
    int rewarded = 0;
    // Possible only after Start, since googleAds does not exist before InitDirectAds.
    g.googleAds->VideoRewarded.Subscribe([&](std::string, float) { ++rewarded; });
    const int balls = PlayGameControll::totalBall;

    g.RequestVideoReward();
    StepSeconds(0.6f);
    ASSERT_TRUE(GoogleAdsManager::IsVideoRewardLoaded());
    // Marks the add-ball button as the one that asked for the video. Watched to the end, this tag
    // pays 20 balls; closing early sets it back to 0 without paying.
    pc->clickAddBallButton_Tag = 1;
    g.ShowVideoReward();
    StepSeconds(1);
    // One second into a video of three, so the reward has not been earned.
    mobile->network().CloseShowing();
    Step(2);
    EXPECT_EQ(rewarded, 0);
    EXPECT_EQ(PlayGameControll::totalBall, balls) << "closed early: no balls";
    EXPECT_EQ(pc->clickAddBallButton_Tag, 0);

    ASSERT_TRUE(StepUntil([] { return GoogleAdsManager::IsVideoRewardLoaded(); }, 120)) << "the next video is asked for";
    pc->clickAddBallButton_Tag = 1;
    g.ShowVideoReward();
    // runMain is true while a payout waits for the next frame. At this point VideoRewarded has
    // been raised once but the ball count is unchanged; the single Step below adds the 20.
    ASSERT_TRUE(StepUntil([] { return GoogleAdsManager::runMain; }, 600));
    EXPECT_EQ(rewarded, 1);
    EXPECT_EQ(PlayGameControll::totalBall, balls);
    Step();
    EXPECT_EQ(PlayGameControll::totalBall, balls + 20);
}

}  // namespace
}  // namespace bv::test
