// The facade's own policy: the start-up requests, the network test of
// RequestAds, the remote display flags, and one facade per run.
#include <gtest/gtest.h>

#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/SceneManager.h"
#include "profile/AppInitInfo.h"
#include "scenes/AdObjects.h"
#include "scenes/SceneIndex.h"
#include "services/AdsFixture.h"
#include "services/GoogleAdsManager.h"
#include "services/MediationAdController.h"
#include "services/OM_AdManager.h"
#include "services/RemoteSettingsHandler.h"
#include "services/VideoAdsContrl.h"

#include <fstream>

#include "platform/services/RemoteConfig.h"
#include "platform/services/Settings.h"

namespace bv::test {
namespace {

// Counts the calls the SDK records at chosen times after start-up, and so pins down when the
// facade asks for each kind of advert and what holds it back. A test sets the first-launch flag
// and the remote flags, then calls Install, and then steps time past the delays: banner at 3 s,
// video at 5 s, interstitial 5 s after the banner. Calls counts by the text given, so "Request"
// takes in all kinds of request while a name with a unit id narrows it to one. Loops over cases
// rebuild the fixture, since the facade outlives scenes and its record would carry over.
class AdFacade : public AdsFixture {
protected:
    // A live remote-settings object with the three display flags set after its
    // own refresh.
    void Flags(bool banner, bool interstitial, bool video) {
        auto* rs = GameObject::Create("RemoteSettingsHandler")->AddComponent<RemoteSettingsHandler>();
        // This frame is when the object refreshes itself; flags set before it would be lost.
        Step();
        rs->display_banner_ads = banner;
        rs->display_interstitial_ads = interstitial;
        rs->display_video_ads = video;
    }
};

TEST_F(AdFacade, StartUpRequestsAdvertsAfterThreeSecondsAndAVideoAfterFive) {
    struct Case {
        const char* name;
        bool firstOpen;
        bool video;
        int banners, interstitials, videos;  // requests after 9 s
    };
    const Case cases[] = {
        {"usual launch", false, true, 1, 1, 1},
        {"first launch", true, true, 0, 0, 1},
        {"videos off", false, false, 1, 1, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Tearing down and setting up again gives each case an empty call record, so the counts
        // below can be absolute.
        TearDown();
        SetUp();
        // Set ahead of Install, because the start-up requests depend on it and on the remote
        // flags.
        AppInitInfo::isFirstOpenApp = k.firstOpen;
        Flags(true, true, k.video);
        const LogLevel old = Log::MinLevel();
        // The start line is looked for at Debug level, which is needed only while Install runs.
        Log::SetMinLevel(LogLevel::Debug);
        LogCapture log;
        Install();
        Log::SetMinLevel(old);
        EXPECT_TRUE(log.Contains("[BV:OM_AdManager]init OM AdManager Start"));
        StepSeconds(2.9f);
        EXPECT_EQ(Calls("Request"), 0) << "nothing before 3 s";
        // Now at 3.1 s, just past the first delay.
        StepSeconds(0.2f);
        EXPECT_EQ(Calls("RequestBanner"), k.banners);
        EXPECT_EQ(Calls("RequestInterstitial"), 0) << "the interstitial waits 5 s more";
        // Now at 5.1 s: the video is due on its own timer, on a first launch too.
        StepSeconds(2.0f);
        EXPECT_EQ(Calls("RequestRewardedVideo"), k.videos);
        // Now at 8.1 s, just past the 3 + 5 s at which the interstitial is due.
        StepSeconds(3.0f);
        EXPECT_EQ(Calls("RequestInterstitial"), k.interstitials);
        // Checked once more to show that the banner was not asked for a second time.
        EXPECT_EQ(Calls("RequestBanner"), k.banners);
        EXPECT_EQ(Calls("LoadPlugins"), 1);
    }
}

TEST_F(AdFacade, NoNetworkMeansNoBannerOrInterstitialRequest) {
    Install();
    // Cut before any time has passed, so the start-up request at 3 s finds no network as well.
    networkUp = false;
    LogCapture log;
    OM_AdManager::RequestAds();
    // 6 s covers both the start-up request at 3 s and the video at 5 s.
    StepSeconds(6);
    EXPECT_TRUE(log.Contains("network error no request ad"));
    EXPECT_EQ(Calls("RequestBanner") + Calls("RequestInterstitial"), 0);
    EXPECT_EQ(Calls("RequestRewardedVideo"), 1) << "the start-up video does not test the network";
    networkUp = true;
    OM_AdManager::RequestAds();
    EXPECT_TRUE(log.Contains("network ok request ad"));
    // No step since the call: with the network up the banner is requested at once, and only the
    // interstitial waits.
    EXPECT_EQ(Calls("RequestBanner bv-mediation-banner-01"), 1);
    EXPECT_EQ(sdk->lastBannerPosition(), ads::BannerPosition::TopCenter);
    EXPECT_EQ(sdk->lastBannerMaxSize(), (std::pair<int, int>{336, 280}));
    StepSeconds(5.1f);
    EXPECT_EQ(Calls("RequestInterstitial bv-mediation-interstitial-01"), 1);
}

TEST_F(AdFacade, RemoteDisplayFlagsTurnRequestsOff) {
    struct Case {
        const char* name;
        bool banner, interstitial;
        int banners, interstitials;
    };
    const Case cases[] = {
        {"all on", true, true, 1, 1},
        {"banners off", false, true, 0, 1},
        {"interstitials off", true, false, 1, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        TearDown();
        SetUp();
        AppInitInfo::isFirstOpenApp = true;  // keep the start-up quiet
        // Videos stay off in every case, so no start-up video mixes with the counts.
        Flags(k.banner, k.interstitial, false);
        Install();
        OM_AdManager::RequestAds();
        // Just past the 5 s by which the interstitial follows the banner.
        StepSeconds(5.1f);
        EXPECT_EQ(Calls("RequestBanner"), k.banners);
        EXPECT_EQ(Calls("RequestInterstitial"), k.interstitials);
        OM_AdManager::ShowIntertitial();
        EXPECT_EQ(Calls("ShowInterstitial"), 1) << "a show is asked for whatever the flag";
    }
}

TEST_F(AdFacade, TheLaunchAndHomeScreensObeyTheRemoteSwitches) {
    const auto answer = dataDir() / "operators.json";
    // The interstitial switch is left out on purpose: a key the answer does not name has to stay
    // on, as the last count shows.
    std::ofstream(answer) << R"({"display_video_ads": false, "display_banner_ads": false})";
    Settings settings;
    ASSERT_TRUE(settings.LoadText(R"({"remoteSettings":{"address":"","file":")" + answer.string() + "\"}}", "t"));
    // Keys are declared and the configuration started before the launch scene loads, so the answer
    // is there when the home screen reads its switches.
    RemoteSettingsHandler::DeclareRemoteKeys();
    RemoteConfig::Instance().Start(dataDir(), settings);
    // Takes the place of Install, as here the game's own scenes build the advert objects.
    // Ownership goes to the caller; `sdk` is only a borrowed pointer for reading the call record.
    MediationAdController::sdkFactory = [this]() -> std::unique_ptr<ads::MediationAdsSdk> {
        auto s = std::make_unique<ads::SimulatedMediationSdk>(Quick());
        s->RecordCalls(true);
        sdk = s.get();
        return s;
    };
    // The launch as the game does it: the launch screen, then home.
    SceneManager::LoadScene(scenes::kLaunch);
    Step(2);
    // Filled in by the factory alone, so this proves that the launch really created the SDK.
    ASSERT_NE(sdk, nullptr);
    ASSERT_EQ(SceneManager::activeSceneIndex(), scenes::kHome);
    ASSERT_NE(RemoteSettingsHandler::remoteSettingsHandler, nullptr) << "the home screen holds the switches";
    EXPECT_FALSE(RemoteSettingsHandler::Current().display_video_ads);
    // Past all the start-up delays, the longest being 8 s, so a count of 0 means refused and not
    // merely late.
    StepSeconds(9);
    EXPECT_EQ(Calls("RequestRewardedVideo"), 0) << "the start-up video obeys the switch";
    EXPECT_EQ(Calls("RequestBanner"), 0);
    EXPECT_GE(Calls("RequestInterstitial"), 1) << "what is left on is still asked for";
    // The configuration is a single shared instance and would otherwise keep running into later
    // tests.
    RemoteConfig::Instance().Stop();
}

TEST_F(AdFacade, WithVideosOffTheEndOfTurnStillRequestsOne) {
    AppInitInfo::isFirstOpenApp = true;
    Flags(true, true, false);
    Install();
    StepSeconds(6);
    EXPECT_EQ(Calls("RequestRewardedVideo"), 0);
    // The video flag governs the start-up request only; this direct call does not look at it.
    OM_AdManager::RequestRewardedVideo();  // what the end of a turn asks
    EXPECT_EQ(Calls("RequestRewardedVideo"), 1);
    EXPECT_TRUE(MediationAdController::loadingRewardedVideo);
}

TEST_F(AdFacade, ASecondFacadeDestroysItselfAndTheFirstSurvivesSceneChanges) {
    Install();
    OM_AdManager* first = OM_AdManager::ads;
    MediationAdController* controller = MediationAdController::instance;
    // The play screen needs a level and a ball count on disk before OpenPlay can load level 1.
    WriteLevel(1, Filled(2, 1, 3));
    WriteBallStarting("10");
    OpenPlay(1);
    EXPECT_EQ(OM_AdManager::ads, first);
    EXPECT_EQ(MediationAdController::instance, controller);
    // Building the advert objects again hands back the facade that already lives.
    EXPECT_EQ(BuildAdObjects(), first);
    GameObject* extra = GameObject::Create("OM_AdManager copy");
    extra->AddComponent<OM_AdManager>();
    // The copy removes itself within this frame, so the lookup by name finds nothing afterwards.
    Step();
    EXPECT_EQ(OM_AdManager::ads, first);
    EXPECT_EQ(GameObject::Find("OM_AdManager copy"), nullptr);
    EXPECT_NE(first->googleAdsManager, nullptr);
}

TEST_F(AdFacade, WithoutTheAdvertObjectsEveryCallIsSafeAndNothingIsLoaded) {
    // There was no Install, so no facade or controller stands behind these static calls; they have
    // to return without effect.
    OM_AdManager::RequestAds();
    OM_AdManager::RequestRewardedVideo();
    OM_AdManager::ShowRewardedVideo();
    OM_AdManager::ShowIntertitial();
    OM_AdManager::ShowDirectBanner();
    // Long enough for the 3 s and 5 s delays to run out, in case a call had left something
    // waiting.
    StepSeconds(6);
    EXPECT_FALSE(OM_AdManager::IsRewardedVideoLoaded());
    EXPECT_FALSE(OM_AdManager::IsInterstitialLoaded());
}

TEST_F(AdFacade, RateLinkIsTheStorePageOfThePackage) {
    // Works without Install, as the link does not depend on the advert objects.
    EXPECT_EQ(OM_AdManager::GetRateLink(), "market://details?id=com.brickvolley.game");
}

TEST_F(AdFacade, ServiceLogLinesCarryTheTagAndTheClassName) {
    auto* v = GameObject::Create("VideoAds")->AddComponent<VideoAdsContrl>();
    EXPECT_EQ(v->LogLine("hello"), "[BV:VideoAdsContrl]hello");
    EXPECT_EQ(v->androidGameId, "bv-video-android-0001");
    // The platform is a plain field, so one build can go through every branch. Any name but the
    // two mobile ones would be expected to take the "PC" line, here tried with Linux.
    const struct {
        const char* platform;
        const char* line;
    } cases[] = {{"Android", "Android init Advertisemet"},
                 {"iOS", "iOS init Advertisemet"},
                 {"Linux", "PC not init Advertisement"}};
    const LogLevel old = Log::MinLevel();
    Log::SetMinLevel(LogLevel::Debug);
    for (const auto& k : cases) {
        // A new capture for each platform, so a line logged by an earlier one cannot satisfy the
        // check.
        LogCapture log;
        v->platform = k.platform;
        v->Init();
        EXPECT_TRUE(log.Contains(std::string("[BV:VideoAdsContrl]") + k.line)) << k.platform;
    }
    Log::SetMinLevel(old);
}

}  // namespace
}  // namespace bv::test
