// The simulated network on its own: loads answer after their latency, the fill
// rate follows the seed, tests can stall or fail a load, and a full-screen
// advert covers the game (no focus, no game time) until it closes.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "platform/engine/GameObject.h"
#include "platform/engine/Random.h"
#include "platform/engine/Time.h"
#include "platform/render/Display.h"
#include "platform/services/SimulatedAds.h"
#include "support/RuntimeFixture.h"

namespace bv::test {
namespace {

using ads::AdFormat;
using ads::LoadOutcome;
using ads::SimulatedAdNetwork;

// Writes each callback down as a line of text, so a test can compare both the order and the
// content of a whole run. Only load results include the unit id. The network reports to it by
// reference, so tests create the recorder before the network and it outlives it.
struct AdRecorder final : SimulatedAdNetwork::Listener {
    std::vector<std::string> events;
    void OnLoaded(AdFormat f, const std::string& id) override { events.push_back("loaded " + Name(f) + " " + id); }
    void OnFailedToLoad(AdFormat f, const std::string& id, const std::string& e) override {
        events.push_back("failed " + Name(f) + " " + id + " " + e);
    }
    void OnOpened(AdFormat f, const std::string&) override { events.push_back("opened " + Name(f)); }
    void OnRewarded(const std::string&) override { events.push_back("rewarded"); }
    void OnClosed(AdFormat f, const std::string&) override { events.push_back("closed " + Name(f)); }
    void OnClicked(AdFormat f, const std::string&) override { events.push_back("clicked " + Name(f)); }
    static std::string Name(AdFormat f) { return std::string(ads::FormatName(f)); }
};

// Each triple is the load latency in seconds, the share of loads that fill, and how many seconds a
// show lasts. An interstitial thus loads in 1 s and runs for 2 s, while a rewarded video runs for
// 3 s.
ads::SimulatedAdsConfig Config(float fill = 1.0f) {
    ads::SimulatedAdsConfig c;
    c.banner = {0.5f, fill, 0};
    c.interstitial = {1.0f, fill, 2.0f};
    c.rewardedVideo = {1.0f, fill, 3.0f};
    return c;
}

class SimulatedAds : public RuntimeFixture {
protected:
    AdRecorder rec;
};

TEST_F(SimulatedAds, ALoadAnswersAfterItsLatencyAtTheEndOfAFrame) {
    SimulatedAdNetwork net("test", Config(), rec);
    EXPECT_TRUE(net.Request(AdFormat::RewardedVideo, "v1"));
    EXPECT_FALSE(net.Request(AdFormat::RewardedVideo, "v1")) << "a load in flight ignores a second request";
    // The latency is 1.0 s, so 0.95 s is just short of it and the further 0.1 s brings the total
    // to 1.05 s, just past it.
    StepSeconds(0.95f);
    EXPECT_TRUE(rec.events.empty());
    EXPECT_TRUE(net.IsLoading(AdFormat::RewardedVideo, "v1"));
    StepSeconds(0.1f);
    ASSERT_EQ(rec.events, std::vector<std::string>{"loaded rewarded video v1"});
    EXPECT_TRUE(net.IsLoaded(AdFormat::RewardedVideo, "v1"));
    // The slot is already loaded, so one frame is allowed here and not another full latency.
    net.Request(AdFormat::RewardedVideo, "v1");
    Step();
    EXPECT_EQ(rec.events.back(), "loaded rewarded video v1") << "asked again, it says loaded again";
}

TEST_F(SimulatedAds, ForcedOutcomesFailStallOrFillWhateverTheFillRate) {
    SimulatedAdNetwork net("test", Config(1.0f), rec);
    // Forced outcomes are used up in the order given, one per load: the first request finds no
    // fill and the second stalls. With a fill rate of 1.0 neither could come from chance.
    net.ForceNextLoads(AdFormat::Interstitial, LoadOutcome::NoFill);
    net.ForceNextLoads(AdFormat::Interstitial, LoadOutcome::Stall);
    net.Request(AdFormat::Interstitial, "i1");
    StepSeconds(1.1f);
    EXPECT_EQ(rec.events, std::vector<std::string>{"failed interstitial i1 no fill"});
    net.Request(AdFormat::Interstitial, "i1");
    // Thirty times the interstitial's latency, so silence here cannot be a slow answer.
    StepSeconds(30);
    EXPECT_EQ(rec.events.size(), 1u) << "a stalled load never answers";
    EXPECT_TRUE(net.IsLoading(AdFormat::Interstitial, "i1"));
    // A request without a unit id is refused by the next frame, without waiting for the banner's
    // 0.5 s.
    net.Request(AdFormat::Banner, "");
    Step();
    EXPECT_EQ(rec.events.back(), "failed banner  no unit id");
}

TEST_F(SimulatedAds, TheFillRateRepeatsWithTheSeed) {
    // Reseeding and building a new recorder and network on each run leaves the seed as the only
    // input that can change the outcome.
    auto run = [&](uint64_t seed) {
        Random::Seed(seed);
        AdRecorder r;
        SimulatedAdNetwork net("test", Config(0.5f), r);
        std::string outcomes;
        for (int i = 0; i < 24; ++i) {
            // Every request needs its own id, because a second request for a slot still loading is
            // ignored and would leave fewer than 24 answers.
            net.Request(AdFormat::Banner, "b" + std::to_string(i));
        }
        // Just past the banner latency of 0.5 s, so all the loads have answered.
        StepSeconds(0.6f);
        // The first letter is enough to tell the results apart: 'l' for loaded, 'f' for failed.
        // Two loads and a failure would read "llf".
        for (const auto& e : r.events) outcomes += e[0];
        return outcomes;
    };
    const std::string a = run(7), b = run(7);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.size(), 24u);
    EXPECT_NE(a.find('l'), std::string::npos);
    EXPECT_NE(a.find('f'), std::string::npos) << "half the loads should go unfilled: " << a;
}

TEST_F(SimulatedAds, ARewardedVideoPaysOnlyWhenItRunsToItsEnd) {
    struct Case {
        const char* name;
        float closeAfter;  // < 0: let it end by itself
        std::vector<std::string> tail;
    };
    const Case cases[] = {
        {"watched", -1, {"opened rewarded video", "rewarded", "closed rewarded video"}},
        {"closed early", 1.0f, {"opened rewarded video", "closed rewarded video"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        AdRecorder r;
        SimulatedAdNetwork net("test", Config(), r);
        net.Request(AdFormat::RewardedVideo, "v");
        StepSeconds(1.1f);
        // Drops the load event, so that `tail` has to match the events of the show alone.
        r.events.clear();
        ASSERT_TRUE(net.Show(AdFormat::RewardedVideo, "v"));
        EXPECT_FALSE(net.IsLoaded(AdFormat::RewardedVideo, "v")) << "a show uses the advert up";
        if (k.closeAfter >= 0) {
            StepSeconds(k.closeAfter);
            EXPECT_TRUE(net.CloseShowing());
        }
        // Longer than the 3.0 s video, so the watched case reaches its end by itself. In the other
        // case it shows that no reward follows once the advert was closed at 1 s.
        StepSeconds(3.2f);
        EXPECT_EQ(r.events, k.tail);
        EXPECT_FALSE(net.IsShowing());
    }
}

TEST_F(SimulatedAds, AnOpenAdvertStopsGameTimeAndTakesTheFocusUntilItCloses) {
    SimulatedAdNetwork net("test", Config(), rec);
    net.Request(AdFormat::Interstitial, "i");
    StepSeconds(1.1f);
    ASSERT_TRUE(net.Show(AdFormat::Interstitial, "i"));
    EXPECT_FALSE(net.Show(AdFormat::Interstitial, "i")) << "one advert at a time";
    // Taken once the advert is open. Game time must still equal this after a second of frames,
    // while the advert's own countdown goes on.
    const double gameTime = Time::time();
    StepSeconds(1.0f);
    EXPECT_EQ(Time::timeScale(), 0.0f);
    EXPECT_DOUBLE_EQ(Time::time(), gameTime);
    // The interstitial lasts 2.0 s and 1.0 s of it has run. The tolerance allows for whole frames.
    EXPECT_NEAR(net.showRemaining(), 1.0f, 0.05f);
    EXPECT_TRUE(net.ClickShowing());
    // Brings the show to 2.1 s in all, past its length, so it closes by itself and the time scale
    // returns to 1.
    StepSeconds(1.1f);
    EXPECT_FALSE(net.IsShowing());
    EXPECT_EQ(Time::timeScale(), 1.0f);
    EXPECT_EQ(rec.events,
              (std::vector<std::string>{"loaded interstitial i", "opened interstitial", "clicked interstitial",
                                        "closed interstitial"}));
}

TEST_F(SimulatedAds, AStalledShowStaysOpenUntilClosed) {
    SimulatedAdNetwork net("test", Config(), rec);
    net.SetShowsStall(true);
    net.Request(AdFormat::RewardedVideo, "v");
    StepSeconds(1.1f);
    net.Show(AdFormat::RewardedVideo, "v");
    // More than three times the video's normal 3 s, so only the stall can be keeping it open.
    StepSeconds(10);
    EXPECT_TRUE(net.IsShowing());
    EXPECT_EQ(net.rewardsPaid(), 0);
    net.CloseShowing();
    Step();
    EXPECT_EQ(rec.events.back(), "closed rewarded video");
    EXPECT_EQ(net.rewardsPaid(), 0);
}


// In a window the advert is a full-screen overlay above the game; its close
// button ends it (a rewarded video closed so pays nothing). Runs where SDL
// can open a window (the dummy video driver is enough).
TEST_F(SimulatedAds, InAWindowTheAdvertIsAnOverlayWithACloseButton) {
    // The last argument of 0 keeps a video driver that the environment has already chosen.
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    if (!Display::Open({.headless = false})) GTEST_SKIP() << "no window can be opened here";
    {
        SimulatedAdNetwork net("test", Config(), rec);
        net.Request(AdFormat::RewardedVideo, "v");
        StepSeconds(1.1f);
        ASSERT_TRUE(net.Show(AdFormat::RewardedVideo, "v"));
        // One frame for the overlay to appear before its button is looked up and the screen is
        // captured.
        Step();
        ASSERT_NE(GameObject::Find("ButtonCloseAd"), nullptr);
        const FrameImage frame = Display::Capture();
        ASSERT_FALSE(frame.empty());
        // The middle of the frame is away from the edges, and more blue than red there is taken as
        // the advert's body.
        const Color centre = frame.At(frame.width / 2, frame.height / 2);
        EXPECT_GT(centre.b, centre.r) << "the advert body covers the screen";
        Click("ButtonCloseAd");
        Step(2);
        EXPECT_FALSE(net.IsShowing());
        // The button was pressed well before the 3 s end, so this counts as closing early.
        EXPECT_EQ(net.rewardsPaid(), 0);
        EXPECT_EQ(rec.events.back(), "closed rewarded video");
        EXPECT_EQ(GameObject::Find("ButtonCloseAd"), nullptr) << "the overlay is gone";
    }
    // The block above has ended by now, so the network is destroyed while the window is still
    // open.
    Display::Close();
}

// Slots are found by format and unit id without copying the id: ids longer
// than a short string, differing only at their end, and one id under two
// formats are each their own slot.
TEST_F(SimulatedAds, SlotsAreKeptApartByFormatAndTheWholeUnitId) {
    SimulatedAdNetwork net("test", Config(), rec);
    // The third entry repeats the first id under another format, and the fourth id is the
    // beginning of the first two. A lookup that ignored the format or compared only part of an id
    // would mix them up.
    const struct {
        AdFormat format;
        std::string id;
    } slots[] = {{AdFormat::Interstitial, "bv-mediation-interstitial-01"},
                 {AdFormat::Interstitial, "bv-mediation-interstitial-02"},
                 {AdFormat::RewardedVideo, "bv-mediation-interstitial-01"},
                 {AdFormat::Interstitial, "bv-mediation-interstitial-0"}};
    for (const auto& s : slots) net.Request(s.format, s.id);
    StepSeconds(1.1f);
    for (size_t shown = 0; shown < std::size(slots); ++shown) {
        ASSERT_TRUE(net.Show(slots[shown].format, slots[shown].id)) << slots[shown].id;
        EXPECT_EQ(net.showingId(), slots[shown].id);
        // Only one advert can be open at a time, so this one has to close before the next pass can
        // show its own.
        net.CloseShowing();
        Step();
        // Slots up to `shown` are used up and the later ones must be untouched. After the second
        // show, with `shown` at 1, slots 0 and 1 are empty while 2 and 3 are still loaded.
        for (size_t i = 0; i < std::size(slots); ++i)
            EXPECT_EQ(net.IsLoaded(slots[i].format, slots[i].id), i > shown) << shown << " shown, slot " << i;
    }
    EXPECT_FALSE(net.Show(AdFormat::Interstitial, "bv-mediation-interstitial-01")) << "used up by its show";
}

// The mediation SDK's record of calls is for tests: kept only once asked for.
TEST_F(SimulatedAds, TheMediationSdkRecordsItsCallsOnlyWhenAsked) {
    for (const bool record : {false, true}) {
        ads::SimulatedMediationSdk sdk(Config());
        sdk.RecordCalls(record);
        sdk.LoadPlugins({}, {"bv-mediation-interstitial-01"}, {});
        sdk.RequestInterstitial("bv-mediation-interstitial-01", "", "");
        // Passing false hides the banner, which is why the expected record reads "HideBanner b".
        sdk.ShowBanner("b", false);
        const std::vector<std::string> want =
            record ? std::vector<std::string>{"LoadPlugins", "RequestInterstitial bv-mediation-interstitial-01",
                                              "HideBanner b"}
                   : std::vector<std::string>{};
        EXPECT_EQ(sdk.calls(), want) << record;
        // Past the 1.0 s interstitial latency, so the load has answered whether or not calls are
        // being recorded.
        StepSeconds(1.1f);
        EXPECT_TRUE(sdk.IsInterstitialReady("bv-mediation-interstitial-01")) << "recorded or not, the call is made";
    }
}

}  // namespace
}  // namespace bv::test
