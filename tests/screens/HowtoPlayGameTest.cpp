// The nine-page tutorial of the pause menu.
#include <gtest/gtest.h>

#include <string>

#include "platform/engine/GameObject.h"
#include "platform/engine/Resources.h"
#include "screens/BackDeviceGame.h"
#include "screens/HowtoPlayGame.h"
#include "screens/ScreensFixture.h"

namespace bv::test {
namespace {

class Tutorial : public ScreensFixture {
protected:
    // Goes through the pause menu as a player would and keeps the component in how, which
    // ExpectPage reads, so each test calls this first.
    void OpenTutorial() {
        OpenPaused(2);
        Press("ButHowtoPlay");
        ASSERT_TRUE(Active("panelHowtoPlay"));
        how = GameObject::Find("panelHowtoPlay")->GetComponent<HowtoPlayGame>();
        ASSERT_NE(how, nullptr);
    }
    void ExpectPage(int page) {
        SCOPED_TRACE("page " + std::to_string(page));
        EXPECT_EQ(how->state, page);
        EXPECT_EQ(TextOf("txtPage"), std::to_string(page) + "/9");
        EXPECT_EQ(SpriteOf("imgSlide"), Resources::LoadSprite("tutorial/page" + std::to_string(page)));
        // Both sides of the line above would be null if a page had no picture, and two nulls
        // compare equal, so a missing sprite is caught here.
        EXPECT_NE(SpriteOf("imgSlide"), nullptr);
        EXPECT_EQ(Active("ButPrevious"), page > 1);
        EXPECT_EQ(Active("ButNext"), page < 9);
    }
    HowtoPlayGame* how = nullptr;
};

TEST_F(Tutorial, OpensOnPageOneAndTakesTheBackKey) {
    OpenTutorial();
    ExpectPage(1);
    EXPECT_EQ(BackDeviceGame::status, 7);
}

TEST_F(Tutorial, WalksForwardToNineAndBackToOne) {
    OpenTutorial();
    for (int page = 2; page <= 9; ++page) {
        Press("ButNext");
        ExpectPage(page);
    }
    how->ButNext();  // the button is hidden on the last page; the handler does nothing
    ExpectPage(9);
    for (int page = 8; page >= 1; --page) {
        Press("ButPrevious");
        ExpectPage(page);
    }
    // Previous is hidden on page 1, so the handler is called directly, and the page must stay at 1
    // rather than drop to 0.
    how->ButPrevious();
    ExpectPage(1);
}

TEST_F(Tutorial, CloseThenReopenStartsAgainOnPageOne) {
    OpenTutorial();
    // Eight presses lead from page 1 to page 9, so a page kept across closing would show up below.
    for (int i = 0; i < 8; ++i) Press("ButNext");
    ExpectPage(9);
    Press("ButClose");
    EXPECT_FALSE(Active("panelHowtoPlay"));
    EXPECT_TRUE(Active("panelPause"));
    EXPECT_EQ(BackDeviceGame::status, 2);
    Press("ButHowtoPlay");
    ExpectPage(1);
}

}  // namespace
}  // namespace bv::test
