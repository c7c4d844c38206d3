// The daily cap on advert taps: once AdClicks reaches ToadyAdClicksNum no
// request or show reaches the SDK; taps are counted and stored, the first one
// of a period stores its moment, and the profile loader starts a new period
// 48 hours after it.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "platform/engine/Log.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/services/Clock.h"
#include "profile/AppInitInfo.h"
#include "services/AdsFixture.h"
#include "services/MediationAdController.h"
#include "services/OM_AdManager.h"

namespace bv::test {
namespace {

using namespace std::chrono;

// Taps simulated adverts and counts which calls get through to the SDK, with the profile's
// AdClicks as the gate: below 10 they pass, from 10 on they do not. Tests either set AdClicks
// directly to stand just under the cap, or write Ad_Clicks and FirstAdClickTime to the store and
// run ResetToProcessStart and InitInfo, which load them and decide whether the period is over. The
// clock is moved by hand, so each load sees an exact age for the first tap.
class AdClickCap : public AdsFixture {
protected:
    void SetUp() override {
        // The flag is set between the base set-up and Install so that it is in place before the
        // facade starts. Banner and interstitial requests at start-up would disturb the exact
        // counts in the tests.
        AdsFixture::SetUp();
        AppInitInfo::isFirstOpenApp = true;  // no start-up adverts
        Install();
    }
    // A tap on an open rewarded video.
    void TapVideo() {
        LoadRewardedVideo();
        OM_AdManager::ShowRewardedVideo();
        // Fails when no advert is open. An ASSERT needs a void function and, on failure, leaves
        // only this helper and not the test that called it.
        ASSERT_TRUE(net().ClickShowing());
        Step();
        net().CloseShowing();
        Step();
    }
};

TEST_F(AdClickCap, AtTheCapNoRequestOrShowReachesTheSdk) {
    // Pairs one facade call with the name under which the SDK records it.
    struct Op {
        const char* name;
        std::function<void()> call;
        const char* sdkCall;
    };
    MediationAdController* m = MediationAdController::instance;
    const Op ops[] = {
        {"banner request", [] { OM_AdManager::RequestBanner(); }, "RequestBanner"},
        {"banner show", [] { OM_AdManager::ShowBanner(); }, "ShowBanner"},
        {"interstitial request", [] { OM_AdManager::RequestIntertitial(); }, "RequestInterstitial"},
        {"interstitial show", [] { OM_AdManager::ShowIntertitial(); }, "ShowInterstitial"},
        {"video request", [] { OM_AdManager::RequestRewardedVideo(); }, "RequestRewardedVideo"},
        {"video show", [] { OM_AdManager::ShowRewardedVideo(); }, "ShowRewardedVideo"},
    };
    // One below the cap, exactly on it, and past it: only 9 lets calls through, so the cap has to
    // be an "at least" test and not an equality.
    for (int clicks : {9, 10, 12}) {
        AppInitInfo::AdClicks = clicks;
        for (const Op& op : ops) {
            SCOPED_TRACE(std::string(op.name) + " with " + std::to_string(clicks) + " taps");
            // Counted afresh for each call, since earlier passes have already added to the record.
            const int before = Calls(op.sdkCall);
            op.call();
            EXPECT_EQ(Calls(op.sdkCall), before + (clicks < 10 ? 1 : 0));
        }
    }
    // AdClicks is still 12 from the last pass, so hiding and destroying are tried past the cap.
    const int hides = Calls("HideBanner");
    m->HideBannerAd();
    m->DestoryBannerAd();
    EXPECT_EQ(Calls("HideBanner"), hides + 1) << "hiding is never capped";
    EXPECT_EQ(Calls("DestroyBanner"), 1);
}

TEST_F(AdClickCap, TapsAreCountedAndTheCappingTapWithdrawsTheVideoAndTheBanner) {
    OM_AdManager::RequestBanner();
    // Gives the requested banner time to load and appear, as a tap needs it on screen.
    StepSeconds(0.6f);
    ASSERT_TRUE(net().IsBannerVisible("bv-mediation-banner-01"));
    ASSERT_TRUE(net().ClickBanner("bv-mediation-banner-01"));
    Step();
    EXPECT_EQ(AppInitInfo::AdClicks, 1);
    PlayerPrefs& prefs = PlayerPrefs::Instance();
    EXPECT_EQ(prefs.GetInt("Ad_Clicks"), 1);
    EXPECT_EQ(prefs.GetString("FirstAdClickTime"), Clock::NowText()) << "the first tap of a period stores its moment";

    const std::string first = prefs.GetString("FirstAdClickTime");
    // Moves now away from the stored moment; otherwise a tap that wrongly stored it again would go
    // unnoticed.
    Clock::Advance(hours{2});
    // One tap from here gives 9, the last count at which adverts still run, so the banner has to
    // stay.
    AppInitInfo::AdClicks = 8;
    TapVideo();
    EXPECT_EQ(AppInitInfo::AdClicks, 9);
    EXPECT_EQ(prefs.GetString("FirstAdClickTime"), first) << "later taps keep the period's start";
    EXPECT_TRUE(net().IsBannerVisible("bv-mediation-banner-01"));

    LoadRewardedVideo();
    OM_AdManager::ShowRewardedVideo();
    // Allowed because the count is still 9 at this point. It leaves a request open across the tap
    // that makes it 10.
    OM_AdManager::RequestRewardedVideo();  // a new video on its way when the cap is hit
    net().ClickShowing();
    Step();
    EXPECT_EQ(AppInitInfo::AdClicks, 10);
    EXPECT_EQ(prefs.GetInt("Ad_Clicks"), 10);
    EXPECT_FALSE(net().IsBannerVisible("bv-mediation-banner-01")) << "the capping tap hides the banner";
    net().CloseShowing();
    // Time for the open request to go on, so the check covers a video arriving after the cap as
    // well as the one just watched.
    StepSeconds(1);
    EXPECT_FALSE(OM_AdManager::IsRewardedVideoLoaded()) << "no reward offer after the capping tap";
    const int requests = Calls("RequestRewardedVideo");
    OM_AdManager::RequestRewardedVideo();
    EXPECT_EQ(Calls("RequestRewardedVideo"), requests);
}

TEST_F(AdClickCap, TheLoaderStartsANewPeriodFortyEightHoursAfterTheFirstTap) {
    struct Case {
        const char* name;
        hours ago;
        int clicksAfterLoad;
    };
    // The first tap's age is what counts: at 47 h the ten taps still hold, from 48 h on the count
    // goes back to 0.
    const Case cases[] = {{"47 hours", hours{47}, 10}, {"48 hours", hours{48}, 0}, {"a week", hours{24 * 7}, 0}};
    PlayerPrefs& prefs = PlayerPrefs::Instance();
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Written again in each pass, because a load that ends the period stores 0.
        prefs.SetInt("Ad_Clicks", 10);
        prefs.SetString("FirstAdClickTime", Clock::Format(Clock::Now() - k.ago));
        AppInitInfo::ResetToProcessStart();
        AppInitInfo::InitInfo();
        EXPECT_EQ(AppInitInfo::AdClicks, k.clicksAfterLoad);
        EXPECT_EQ(prefs.GetInt("Ad_Clicks"), k.clicksAfterLoad);
        const int before = Calls("RequestRewardedVideo");
        OM_AdManager::RequestRewardedVideo();
        // Shows the effect and not just the number: a request passes after the reset and is held
        // back at 10.
        EXPECT_EQ(Calls("RequestRewardedVideo"), before + (k.clicksAfterLoad < 10 ? 1 : 0));
    }
    // The reset period's first tap records a new moment.
    const std::string old = prefs.GetString("FirstAdClickTime");
    // The last case left the count at 0, so this tap is the first of a new period and its moment
    // replaces the one stored.
    MediationAdController::instance->AdClick();
    EXPECT_NE(prefs.GetString("FirstAdClickTime"), old);
    EXPECT_EQ(prefs.GetString("FirstAdClickTime"), Clock::NowText());
}

TEST_F(AdClickCap, AFirstTapMomentInTheFutureCapsNoLongerThanOnePeriod) {
    // The clock went back: a stored first tap ahead of now would keep adverts capped until then.
    for (const char* ahead : {"9999-12-31 23:59:59", "later"}) {
        SCOPED_TRACE(ahead);
        PlayerPrefs& prefs = PlayerPrefs::Instance();
        prefs.SetInt("Ad_Clicks", 10);
        // "later" does not parse as a moment and so stands for 30 hours from now; the far date
        // parses and is stored unchanged.
        const bool readable = Clock::Parse(ahead).has_value();
        prefs.SetString("FirstAdClickTime", readable ? std::string(ahead) : Clock::Format(Clock::Now() + hours{30}));
        {
            LogCapture log;
            AppInitInfo::ResetToProcessStart();
            AppInitInfo::InitInfo();
            // Only the moment is repaired. Clearing the count too would lift the cap early.
            EXPECT_EQ(AppInitInfo::AdClicks, 10) << "this period's taps still count";
            EXPECT_EQ(prefs.GetString("FirstAdClickTime"), Clock::NowText()) << "replaced by now and stored";
            EXPECT_EQ(log.CountContaining("'FirstAdClickTime'"), 1);
        }
        {
            LogCapture log;
            Clock::Advance(hours{47});
            AppInitInfo::ResetToProcessStart();
            AppInitInfo::InitInfo();
            // 47 h after the repair the period still runs; the hour added below makes 48 and ends
            // it.
            EXPECT_EQ(AppInitInfo::AdClicks, 10);
            EXPECT_EQ(log.CountContaining("FirstAdClickTime"), 0) << "logged once";
        }
        Clock::Advance(hours{1});
        AppInitInfo::ResetToProcessStart();
        AppInitInfo::InitInfo();
        EXPECT_EQ(AppInitInfo::AdClicks, 0) << "one normal period after the repair";
    }
}

}  // namespace
}  // namespace bv::test
