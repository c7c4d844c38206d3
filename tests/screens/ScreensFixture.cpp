/*
 * Drives the launch, home and play scenes by button name and back key, and reads back what is on
 * screen. SetUp and TearDown put static values that outlive a single test back to their starting
 * state. The openers step frames until a scene is ready, the input helpers add one frame so that
 * the effect can show, and the queries look objects up by name and give a fallback when nothing is
 * found.
 */
#include "screens/ScreensFixture.h"

#include "board/PlayGameControll.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/SceneManager.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "scenes/SceneIndex.h"
#include "screens/BackDeviceGame.h"
#include "screens/BackDeviceStart.h"
#include "screens/SettingPause.h"

namespace bv::test {

void ScreensFixture::SetUp() {
    PlaySceneFixture::SetUp();
    UseShippedLevels();
    // As at process start.
    SettingPause::sound = true;
    BackDeviceStart::status = 0;
    BackDeviceGame::hideSmartMoreApp = nullptr;
    scenes::nextAfterLaunch = scenes::kHome;
}

void ScreensFixture::TearDown() {
    PlaySceneFixture::TearDown();
    SettingPause::sound = true;
    BackDeviceGame::hideSmartMoreApp = nullptr;
}

void ScreensFixture::OpenHome() {
    SceneManager::LoadScene(scenes::kLaunch);
    ASSERT_TRUE(StepUntil([] { return SceneManager::activeSceneIndex() == scenes::kHome; }, 30));
    Step();
}

PlayGameControll* ScreensFixture::PlayFromHome() {
    Press("ButtonPlay");
    // The scene index alone is not enough: the wait also needs the controller to exist and its
    // endTurn to be set, all within 30 frames.
    EXPECT_TRUE(StepUntil([] { return SceneManager::activeSceneIndex() == scenes::kPlay && PlayGameControll::instane &&
                                      PlayGameControll::instane->endTurn; },
                          30));
    return PlayGameControll::instane;
}

PlayGameControll* ScreensFixture::OpenPaused(int level) {
    PlayGameControll* c = OpenPlay(level);
    EXPECT_NE(c, nullptr);
    Press("ButtonPause");
    EXPECT_TRUE(Active("panelPause"));
    return c;
}

void ScreensFixture::Press(const std::string& button) {
    Click(button);
    Step();
}

void ScreensFixture::Back() {
    BackKey();
    Step();
}

bool ScreensFixture::Active(std::string_view name) {
    // The search includes inactive objects, and activeInHierarchy is also false when only a parent
    // is hidden.
    GameObject* go = GameObject::FindIncludingInactive(name);
    return go && go->activeInHierarchy();
}

std::string ScreensFixture::TextOf(std::string_view name) {
    GameObject* go = GameObject::Find(name);
    Text* t = go ? go->GetComponent<Text>() : nullptr;
    return t ? t->text : "<none>";
}

const Sprite* ScreensFixture::SpriteOf(std::string_view name) {
    GameObject* go = GameObject::Find(name);
    Image* img = go ? go->GetComponent<Image>() : nullptr;
    return img ? img->sprite : nullptr;
}

}  // namespace bv::test
