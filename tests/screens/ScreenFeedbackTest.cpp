// What a press or a change of screen shows the player: options applied at
// once and kept, the endless run's score in the top strip, the speed-up tag
// never over a panel, a line on screen when a page cannot be opened, a
// resized window laid out afresh, the promotion tiles' titles.
#include <gtest/gtest.h>

#include <string>

#include "actors/BoardShake.h"
#include "actors/Item.h"
#include "actors/ObjectPooler.h"
#include "actors/PoolerManager.h"
#include "board/PlayGameControll.h"
#include "platform/engine/GameObject.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/render/Camera.h"
#include "platform/render/Screen.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/render/TextRenderer.h"
#include "platform/services/Device.h"
#include "platform/ui/Text.h"
#include "profile/AppInitInfo.h"
#include "profile/PlayerOptions.h"
#include "screens/NoticeLine.h"
#include "screens/ScreensFixture.h"
#include "services/AdsItem.h"
#include "turn/EndlessRun.h"

namespace bv::test {
namespace {

class ScreenFeedback : public ScreensFixture {
protected:
    // A plain brick on the board, as the spawner places one.
    Item* PlaceBrick(int value) {
        GameObject* go = PoolerManager::Instance->squarePooler->GetPooledObject();
        auto* item = go->GetComponent<Item>();
        item->value = value;
        item->stt = -1;
        go->transform().SetPosition({0, 0, 0});
        go->SetActive(true);
        return item;
    }
};

TEST_F(ScreenFeedback, OptionsApplyToTheBoardAtOnceAndAreKeptForTheNextLaunch) {
    PlayGameControll* c = OpenPaused(1);
    ASSERT_NE(c, nullptr);
    Item* brick = PlaceBrick(9);  // 9 mod 8 = 1: blue
    const Sprite* normal = brick->sprite->sprite;
    const float size = brick->text->fontSize;
    EXPECT_EQ(normal, brick->blue);

    Press("OptionColourBlind");
    Press("OptionLargeNumbers");
    Press("OptionReducedMotion");
    // The brick already on the board is redrawn while the game is paused.
    EXPECT_EQ(brick->sprite->sprite, brick->safe[1]);
    EXPECT_NE(brick->safe[1], normal);
    EXPECT_FLOAT_EQ(brick->text->fontSize, size * PlayerOptions::kLargeNumberScale);
    EXPECT_EQ(TextOf("OptionLargeNumbersCaption"), "Large numbers: On");
    for (const char* key : {PlayerOptions::COLOUR_BLIND, PlayerOptions::LARGE_NUMBERS, PlayerOptions::REDUCED_MOTION})
        EXPECT_EQ(PlayerPrefs::Instance().GetInt(key), 1) << key;
    // Reduced motion: the view does not shake; without it, it does.
    Press("ButContinue");
    Transform& view = Camera::main()->transform();
    const Vector3 rest = view.localPosition();
    auto shakes = [&] {
        BoardShake::Kick();
        bool moved = false;
        for (int i = 0; i < 6; ++i) {
            Step();
            moved = moved || view.localPosition().x != rest.x || view.localPosition().y != rest.y;
        }
        Step(30);
        return moved;
    };
    EXPECT_FALSE(shakes());
    PlayerOptions::Set(PlayerOptions::Option::ReducedMotion, false);
    EXPECT_TRUE(shakes());
    PlayerOptions::Set(PlayerOptions::Option::ReducedMotion, true);

    // The next launch reads them back; a stored value other than 0 or 1 is off.
    PlayerPrefs::Instance().SetInt(PlayerOptions::LARGE_NUMBERS, 7);
    AppInitInfo::ResetToProcessStart();
    EXPECT_FALSE(PlayerOptions::colourBlind());
    AppInitInfo::InitInfo();
    EXPECT_TRUE(PlayerOptions::colourBlind());
    EXPECT_FALSE(PlayerOptions::largeNumbers());
    EXPECT_TRUE(PlayerOptions::reducedMotion());
    // Turned off again: back to the usual look.
    PlayerOptions::Set(PlayerOptions::Option::ColourBlind, false);
    Step();
    EXPECT_EQ(brick->sprite->sprite, normal);
    EXPECT_FLOAT_EQ(brick->text->fontSize, size);
}

TEST_F(ScreenFeedback, AnEndlessRunShowsItsScoreWhereALevelShowsItsStars) {
    EndlessRun::Begin(5);
    PlayGameControll* c = OpenPlay(1);
    ASSERT_NE(c, nullptr);
    Step();
    EXPECT_FALSE(Active("StarBar"));
    ASSERT_TRUE(Active("txtRunScore"));
    EXPECT_EQ(TextOf("txtRunScore"), "Score 0   Best 0");
    c->score = 120;
    Step();
    EXPECT_EQ(TextOf("txtRunScore"), "Score 120   Best 120");
    EndlessRun::End();
    Step();
    EXPECT_TRUE(Active("StarBar"));
    EXPECT_FALSE(Active("txtRunScore"));
}

TEST_F(ScreenFeedback, TheSpeedUpTagNeverShowsOverAPanel) {
    PlayGameControll* c = OpenPlay(1);
    ASSERT_NE(c, nullptr);
    c->endTurn = false;  // a volley in the air
    c->x2->SetActive(true);
    Step();
    EXPECT_TRUE(c->x2->activeSelf());
    EXPECT_EQ(TextOf("x2Text"), "Speed x2");
    c->panelGrade->SetActive(true);
    Step();
    EXPECT_FALSE(c->x2->activeSelf()) << "the rating prompt after the level hides it";
}

TEST_F(ScreenFeedback, AButtonWhosePageCannotOpenSaysSoOnScreen) {
    const Device::OpenHandler previous = Device::SetOpenHandler([](std::string_view) { return false; });
    OpenHome();
    for (const char* button : {"ButtonMoreGame", "ButtonRate"}) {
        SCOPED_TRACE(button);
        Press(button);
        EXPECT_NE(NoticeLine::Current().find("No web browser"), std::string::npos) << NoticeLine::Current();
        StepSeconds(NoticeLine::kSeconds + 0.2f);
        EXPECT_EQ(NoticeLine::Current(), "") << "the line goes after a few seconds";
    }
    // With no service address there is no feedback page: no feedback button.
    EXPECT_FALSE(Active("ButtonFeedback"));
    Device::SetOpenHandler(previous);
}

TEST_F(ScreenFeedback, AResizedWindowIsLaidOutAsAFreshOneOfThatShape) {
    Screen::SetLogicalSize(1080, 2340);
    ASSERT_NE(OpenPlay(1), nullptr);
    Step();
    const float tall = Camera::main()->orthographicSize;
    EXPECT_NEAR(tall, 5.4f * 2340 / 1080, 1e-3);
    Screen::SetLogicalSize(540, 960);
    Step();
    const float resized = Camera::main()->orthographicSize;
    ScreensFixture::TearDown();
    ScreensFixture::SetUp();
    Screen::SetLogicalSize(540, 960);
    ASSERT_NE(OpenPlay(1), nullptr);
    Step();
    EXPECT_FLOAT_EQ(resized, Camera::main()->orthographicSize);
}

TEST(PromotionTileTitle, TheAnswersTitleElseANameFromTheStoreAddress) {
    struct Case {
        const char* title;
        const char* url;
        const char* shown;
    };
    for (const Case& k : {Case{"Rocket Dash", "market://details?id=com.maker.other", "Rocket Dash"},
                          Case{"", "market://details?id=com.maker.rocket_dash", "Rocket Dash"},
                          Case{"", "https://apps.example/app/com.maker.brick-breaker", "Brick Breaker"},
                          Case{"", "", ""}}) {
        MoreApp::AdsItemType2 item;
        item.title = k.title;
        item.storeUrl = k.url;
        EXPECT_EQ(AdsItem::TitleFor(item), k.shown) << k.url;
    }
}

}  // namespace
}  // namespace bv::test
