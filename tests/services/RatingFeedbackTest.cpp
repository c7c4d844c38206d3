// The rating prompt after level 5, its three buttons, the feedback page (the
// address a browser would open, fetched from an https server on 127.0.0.1)
// and the home screen's rate and feedback buttons.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "board/PlayGameControll.h"
#include "platform/engine/GameObject.h"
#include "platform/net/LocalServer.h"
#include "platform/net/WebClient.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/services/Device.h"
#include "platform/services/Settings.h"
#include "screens/ScreensFixture.h"
#include "services/Feedback.h"
#include "services/OM_AdManager.h"
#include "support/TestCertificates.h"
#include "turn/EndPanels.h"
#include "turn/TurnFixture.h"
#include "turn/TurnTestSupport.h"

namespace bv {
namespace {

using namespace std::chrono_literals;

// Records what the device is asked to open, and can fetch it as a browser would.
class Opened {
public:
    // The handler holds a pointer to this object, so the object must stay in place until its
    // destructor puts the previous handler back. Each address is copied into a string, because a
    // string_view does not own its text.
    Opened() {
        previous_ = Device::SetOpenHandler([this](std::string_view a) {
            addresses.emplace_back(a);
            return true;
        });
    }
    ~Opened() { Device::SetOpenHandler(std::move(previous_)); }
    std::vector<std::string> addresses;

private:
    Device::OpenHandler previous_;
};

// The game's web service as far as feedback goes: the page and what it was asked.
class FeedbackService {
public:
    // The route's handler runs on a thread of the server while Visit reads the same fields on the
    // test's thread, so both take the mutex.
    FeedbackService()
        : server_([this](httplib::Server& s) {
                      s.Get("/index.php/fb", [this](const httplib::Request& req, httplib::Response& res) {
                          std::lock_guard lock(mutex_);
                          star_ = req.get_param_value("star");
                          id_ = req.get_param_value("id");
                          res.set_content("<html><form>Tell us</form></html>", "text/html");
                      });
                  },
                  test::Certificates().serverCert.string(), test::Certificates().serverKey.string()) {}
    // Loads the default settings and lays only the host and the CA file over them, so the rest of
    // the address is built from the usual values. The CA file lets the client accept the test
    // server's certificate. The chain stops at the first step that fails, and the result is then
    // false.
    bool Configure() {
        return server_.running() && Settings::Instance().Load(Settings::DefaultPath()) &&
               Settings::Instance().OverlayText(R"({"webService": {"host": ")" + server_.HostAndPort() +
                                                    R"(", "caFile": ")" + test::Certificates().caCert.string() +
                                                    R"("}})",
                                                "test");
    }
    // Fetches `address` and returns the star value the service saw ("" on failure).
    std::string Visit(const std::string& address, const std::function<void()>& frame) {
        // The request is answered through a callback, so the caller's frame function is run until
        // the answer is there. On success the result holds both values joined by a bar, such as
        // "-1|com.brickvolley.game"; a timeout or an error status gives an empty text.
        std::optional<WebResponse> r;
        WebClient::Instance().Get(address, [&r](const WebResponse& answer) { r = answer; });
        test::PumpUntil(frame, [&] { return r.has_value(); }, 1000, 5s);
        if (!r || !r->ok()) return "";
        std::lock_guard lock(mutex_);
        return star_ + "|" + id_;
    }

private:
    test::LocalServer server_;
    std::mutex mutex_;
    std::string star_, id_;
};

class RatingTest : public test::TurnFixture {
protected:
    void SetUp() override {
        TurnFixture::SetUp();
        ASSERT_TRUE(test::Certificates().ok);
        ASSERT_TRUE(service.Configure());
        // Of the 81 entries just the middle one, with 40 before and 40 after it, has a non-zero
        // code.
        std::vector<int> codes(81, 0), numbers(81, 3);
        codes[40] = 1;
        WriteLevel(5, test::LevelText(codes, numbers));
    }
    // The platform override and the settings are shared by the whole process, so both are undone
    // here before they can reach the next test.
    void TearDown() override {
        Device::SetPlatformOverride("");
        Settings::Instance().Clear();
        TurnFixture::TearDown();
    }
    // Wins level 5 at the end of a turn with `unlocked` as the highest unlocked level.
    void WinLevelFive(int unlocked) {
        // Tests call this several times in a row, so what the end panels keep from the previous
        // win is reset first.
        EndPanels::Reset();
        // Stored before OpenPlay, so the value is in place by the time the level is opened and
        // won.
        PlayerPrefs::Instance().SetInt("b", unlocked);
        c = OpenPlay(5);
        ASSERT_NE(c, nullptr);
        c->placementIntersAds = PlayGameControll::PlacementIntersAds::AFTER;
        // Clears the level without playing it. A brick is recorded in two places, its keysDim
        // entry and its object in the scene, and both must be cleared or the two would disagree.
        for (const test::PlacedBrick& b : test::ActiveBricks()) {
            (*PlayGameControll::keysDim)[static_cast<size_t>(b.stt)] = 0;
            b.object->SetActive(false);
        }
        c->endTurn = false;
        // Called directly, as no shot is played; Settle then lets the outcome arrive before the
        // panels are looked at.
        c->EndTurn();
        Settle();
    }
    // A prompt that was never created counts as not shown, so callers need no null check.
    bool GradeUp() const { return c->panelGrade && c->panelGrade->activeSelf(); }
    // The Step gives the game a frame to react to the click.
    void Press(const std::string& button) {
        Click(button);
        Step();
    }

    FeedbackService service;
    Opened opened;
};

// The prompt and the end panel exclude each other at this point: with 5 or 6 unlocked only the
// prompt is up, with 7 only the end panel.
TEST_F(RatingTest, LevelFiveShowsThePromptOnlyUntilLevelSevenIsUnlocked) {
    struct Case {
        int unlocked;
        bool prompt;
    };
    for (const Case& k : {Case{5, true}, Case{6, true}, Case{7, false}}) {
        SCOPED_TRACE(k.unlocked);
        WinLevelFive(k.unlocked);
        EXPECT_EQ(GradeUp(), k.prompt);
        ASSERT_NE(c->panelEndgame, nullptr);
        EXPECT_EQ(c->panelEndgame->activeSelf(), !k.prompt) << "the end panel waits for a button of the prompt";
    }
}

TEST_F(RatingTest, EveryButtonOfThePromptLeadsToTheEndPanelFirst) {
    struct Case {
        const char* button;
        const char* platform;
        // Compared as a prefix because the feedback address goes on with the test server's port,
        // which is not fixed here.
        std::string opened;  // prefix of the address opened; empty: none
    };
    const Case cases[] = {
        {"ButtonCloseStar", "Android", ""},
        {"ButtonRate", "Android", "market://details?id=com.brickvolley.game"},
        {"ButtonRate", "iOS", "itms-apps://itunes.apple.com/app/com.brickvolley.game"},
        {"ButtonFeedback", "Android", "https://127.0.0.1:"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.button) + " on " + k.platform);
        // Set before the button is pressed, since the prompt's store address depends on the
        // platform.
        Device::SetPlatformOverride(k.platform);
        opened.addresses.clear();
        WinLevelFive(5);
        ASSERT_TRUE(GradeUp());
        Press(k.button);
        EXPECT_FALSE(GradeUp());
        Step(2);
        EXPECT_TRUE(c->panelEndgame->activeSelf());
        // The close button must open nothing; the continue keeps this case away from the assertion
        // below that expects one address.
        if (k.opened.empty()) {
            EXPECT_TRUE(opened.addresses.empty());
            continue;
        }
        ASSERT_EQ(opened.addresses.size(), 1u);
        // Searching backwards from position 0 can match only at the very start, so this is a
        // "starts with" check.
        EXPECT_EQ(opened.addresses[0].rfind(k.opened, 0), 0u) << opened.addresses[0];
    }
}

// Checks the text of the address and then really fetches it, so the service's own reading of star
// and id confirms that the query is well formed.
TEST_F(RatingTest, TheFeedbackAddressCarriesNoStarsAndReachesTheService) {
    WinLevelFive(5);
    Press("ButtonFeedback");
    ASSERT_EQ(opened.addresses.size(), 1u);
    const std::string& address = opened.addresses[0];
    const std::string tail = "&star=-1";
    // Guards the subtraction below, which would wrap round to a huge position if the address were
    // shorter than the tail.
    ASSERT_GE(address.size(), tail.size());
    EXPECT_EQ(address.substr(address.size() - tail.size()), tail);
    EXPECT_NE(address.find("/index.php/fb?id=com.brickvolley.game&dev="), std::string::npos) << address;
    EXPECT_EQ(service.Visit(address, [this] { Step(); }), "-1|com.brickvolley.game");
}

class HomeServiceButtons : public test::ScreensFixture {
protected:
    void TearDown() override {
        Device::SetPlatformOverride("");
        Settings::Instance().Clear();
        ScreensFixture::TearDown();
    }
    FeedbackService service;
    Opened opened;
};

// Unlike the prompt, which opens an itms-apps address on iOS, the home screen's rate link is the
// market form on all three platforms.
TEST_F(HomeServiceButtons, RateLinkIsTheSameStoreFormOnEveryPlatformFeedbackReachesTheService) {
    ASSERT_TRUE(test::Certificates().ok);
    ASSERT_TRUE(service.Configure());
    OpenHome();
    for (const char* platform : {"Android", "iOS", "Linux"}) {
        SCOPED_TRACE(platform);
        Device::SetPlatformOverride(platform);
        opened.addresses.clear();
        OM_AdManager::Rate();  // what the home screen's rate button does
        EXPECT_EQ(opened.addresses, (std::vector<std::string>{"market://details?id=com.brickvolley.game"}));
        EXPECT_EQ(OM_AdManager::GetRateLink(), "market://details?id=com.brickvolley.game");
    }
    // The last round of the loop left its store address in the list, so it is emptied before the
    // count of 1 is checked.
    opened.addresses.clear();
    Press("ButtonFeedback");
    ASSERT_EQ(opened.addresses.size(), 1u);
    auto* fb = GameObject::Find("ButtonFeedback")->GetComponent<Feedback>();
    ASSERT_NE(fb, nullptr);
    // The component keeps the address it opened, so its field must match what the device was
    // handed.
    EXPECT_EQ(fb->urlFeedback, opened.addresses[0]);
    EXPECT_EQ(service.Visit(opened.addresses[0], [this] { Step(); }), "-1|com.brickvolley.game");
}

}  // namespace
}  // namespace bv
