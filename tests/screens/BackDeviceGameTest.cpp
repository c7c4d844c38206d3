// The play screen's back key, row by row of its status table: each row puts
// the screen in the state that sets the number, presses the back key, and
// checks what the player sees and the number after.
#include <gtest/gtest.h>

#include <functional>

#include "board/PlayGameControll.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/SceneManager.h"
#include "platform/engine/Time.h"
#include "platform/render/Display.h"
#include "platform/ui/UISystem.h"
#include "scenes/SceneIndex.h"
#include "screens/BackDeviceGame.h"
#include "screens/ScreensFixture.h"
#include "turn/ControlEndgame.h"

namespace bv::test {
namespace {

struct BackRow {
    const char* name;
    int status;                                    // the number the arrangement must have set
    std::function<void(ScreensFixture&)> arrange;  // from a level in play
    int statusAfter;
    std::function<void(ScreensFixture&)> expect;   // right after the key press
};

void PrintTo(const BackRow& r, std::ostream* os) { *os << r.name; }

int hides = 0;  // more-apps overlay hides seen by the test hook

// Only the named panel (of those the back key reaches) is up.
void ExpectOnly(std::initializer_list<const char*> up) {
    for (const char* p : {"panelPause", "panelHowtoPlay", "panelBackToRetry", "panelBackToMenu", "panelEndgame",
                          "panelContinue"}) {
        bool shouldBe = false;
        for (const char* u : up) shouldBe = shouldBe || std::string_view(u) == p;
        EXPECT_EQ(ScreensFixture::Active(p), shouldBe) << p;
    }
}

void OpenLostEndPanel(ScreensFixture&) {
    ControlEndgame::win = false;
    PlayGameControll::instane->panelEndgame->SetActive(true);
}

const BackRow kRows[] = {
    {"PlayPauses", 0, [](ScreensFixture&) {}, 2,
     [](ScreensFixture&) {
         ExpectOnly({"panelPause"});
         EXPECT_EQ(Time::timeScale(), 0);
     }},
    {"MoreAppsOverlayHides", 1, [](ScreensFixture&) { BackDeviceGame::status = 1; }, 0,
     [](ScreensFixture&) {
         EXPECT_EQ(hides, 1);
         ExpectOnly({});
     }},
    {"PauseCloses", 2, [](ScreensFixture& f) { f.Press("ButtonPause"); }, 0,
     [](ScreensFixture&) {
         ExpectOnly({});
         EXPECT_EQ(Time::timeScale(), 1);
     }},
    {"EndPanelClosesToHome", 3, OpenLostEndPanel, 3,
     [](ScreensFixture& f) {
         EXPECT_TRUE(f.Until([] { return SceneManager::activeSceneIndex() == scenes::kHome; }, 30));
     }},
    {"ContinueDeclined", 4, [](ScreensFixture&) { PlayGameControll::instane->panelContinue->SetActive(true); }, 4,
     [](ScreensFixture& f) {
         ASSERT_TRUE(f.Until([] { return ScreensFixture::Active("panelEndgame"); }, 30));
         f.Frames(1);
         ExpectOnly({"panelEndgame"});
         EXPECT_FALSE(ControlEndgame::win) << "declining opens the lost form";
         EXPECT_EQ(BackDeviceGame::status, 3) << "the end panel then takes the back key";
     }},
    {"RetryConfirmationAnswersNo", 5,
     [](ScreensFixture& f) {
         f.Press("ButtonPause");
         f.Press("ButRetry");
     },
     2, [](ScreensFixture&) { ExpectOnly({"panelPause"}); }},
    {"MenuConfirmationAnswersNo", 6,
     [](ScreensFixture& f) {
         f.Press("ButtonPause");
         f.Press("ButtonMenu");
     },
     2,
     [](ScreensFixture&) {
         ExpectOnly({"panelPause"});
         EXPECT_EQ(SceneManager::activeSceneIndex(), scenes::kPlay);
     }},
    {"TutorialCloses", 7,
     [](ScreensFixture& f) {
         f.Press("ButtonPause");
         f.Press("ButHowtoPlay");
     },
     2, [](ScreensFixture&) { ExpectOnly({"panelPause"}); }},
    {"LevelEndPendingDoesNothing", 10, [](ScreensFixture&) { BackDeviceGame::status = 10; }, 10,
     [](ScreensFixture&) {
         ExpectOnly({});
         EXPECT_EQ(Time::timeScale(), 1);
     }},
    {"UnknownNumberDoesNothing", 8, [](ScreensFixture&) { BackDeviceGame::status = 8; }, 8,
     [](ScreensFixture&) { ExpectOnly({}); }},
    {"NegativeNumberDoesNothing", -1, [](ScreensFixture&) { BackDeviceGame::status = -1; }, -1,
     [](ScreensFixture&) { ExpectOnly({}); }},
};

class BackDeviceGameTable : public ScreensFixture, public ::testing::WithParamInterface<BackRow> {};

TEST_P(BackDeviceGameTable, BackKeyActsOnTheStatus) {
    const BackRow& row = GetParam();
    hides = 0;
    BackDeviceGame::hideSmartMoreApp = [] { ++hides; };
    ASSERT_NE(OpenPlay(2), nullptr);
    EXPECT_EQ(BackDeviceGame::status, 0) << "the screen starts at 0";
    row.arrange(*this);
    Frames(1);
    ASSERT_EQ(BackDeviceGame::status, row.status);
    Back();
    EXPECT_EQ(BackDeviceGame::status, row.statusAfter);
    row.expect(*this);
}

INSTANTIATE_TEST_SUITE_P(Rows, BackDeviceGameTable, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<BackRow>& i) { return std::string(i.param.name); });

using PlayBackKey = ScreensFixture;

TEST_F(PlayBackKey, WithoutAnOverlayStatusOneStillGoesBackToPlay) {
    ASSERT_NE(OpenPlay(2), nullptr);
    BackDeviceGame::status = 1;
    Back();
    EXPECT_EQ(BackDeviceGame::status, 0);
    Back();
    EXPECT_TRUE(Active("panelPause")) << "then the back key pauses";
}

TEST_F(PlayBackKey, APanelTheKeyOpensIsDrawnAndTouchedAboveThePanelAlreadyOpen) {
    PlayGameControll* c = OpenPlay(2);
    ASSERT_NE(c, nullptr);
    ASSERT_TRUE(Display::Open(DisplayConfig{}));
    // The shop is open (it keeps the back key's number at play) when the key pauses.
    c->buyBall->SetActive(true);
    Frames(2);
    ASSERT_EQ(BackDeviceGame::status, 0);
    Back();
    Frames(1);
    ASSERT_TRUE(Active("panelPause"));
    ASSERT_TRUE(Active("buyBall"));
    EXPECT_GT(c->panelPause->transform().GetSiblingIndex(), c->buyBall->transform().GetSiblingIndex())
        << "the pause panel is drawn under the shop";
    // The middle of the screen belongs to the pause panel: a touch there reaches it, not the shop.
    const FrameImage frame = Display::Capture();
    GameObject* hit = UISystem::Get().HitTest({frame.width * 0.5f, frame.height * 0.5f});
    ASSERT_NE(hit, nullptr);
    bool inPause = false;
    for (Transform* t = &hit->transform(); t; t = t->parent()) inPause = inPause || t == &c->panelPause->transform();
    EXPECT_TRUE(inPause) << "touched " << hit->name();
    Display::Close();
}

}  // namespace
}  // namespace bv::test
