// The sound setting: on at launch on both panels, toggled on the home screen
// and carried into the play screen, where every cue follows it.
#include <gtest/gtest.h>

#include "platform/audio/AudioSource.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Resources.h"
#include "screens/ControlSound.h"
#include "screens/ScreensFixture.h"
#include "screens/SettingPause.h"

namespace bv::test {
namespace {

using SoundSetting = ScreensFixture;

// Every one of the twelve cue sources has the given mute state.
void ExpectEveryCueMuted(bool muted) {
    ControlSound* cs = ControlSound::instance;
    ASSERT_NE(cs, nullptr);
    const AudioSource* all[] = {cs->soundStart,       cs->soundTouchItem, cs->soundEndGameFail, cs->soundWarning,
                                cs->soundButton,      cs->soundWin,       cs->soundTouchBottom, cs->soundBoom,
                                cs->soundPlusBall,    cs->soundLazer,     cs->addBall,          cs->rocket};
    for (const AudioSource* s : all) {
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->mute(), muted) << s->clipName();
    }
}

TEST_F(SoundSetting, LaunchShowsSoundOnOnBothPanels) {
    OpenHome();
    Press("ButtonSetting");
    ASSERT_TRUE(Active("panelSetting"));
    EXPECT_EQ(TextOf("textSound"), "Sound On");
    EXPECT_EQ(SpriteOf("imgSound"), Resources::LoadSprite("ui/sound_on"));
    Press("ButtonCloseSetting");
    EXPECT_FALSE(Active("panelSetting"));

    PlayFromHome();
    ExpectEveryCueMuted(false);
    Press("ButtonPause");
    ASSERT_TRUE(Active("panelPause"));
    EXPECT_EQ(TextOf("textSound"), "Sound On");
    EXPECT_EQ(SpriteOf("imgSound"), Resources::LoadSprite("ui/sound_on"));
}

TEST_F(SoundSetting, OffAtHomeMutesEveryCueOfTheLevelAndShowsOnThePausePanel) {
    OpenHome();
    Press("ButtonSetting");
    Press("ButtonSound");
    EXPECT_FALSE(SettingPause::sound);
    EXPECT_EQ(TextOf("textSound"), "Sound Off");
    EXPECT_EQ(SpriteOf("imgSound"), Resources::LoadSprite("ui/sound_off"));
    ExpectEveryCueMuted(true);
    Press("ButtonCloseSetting");
    // The panel slides away first; until it is gone it covers the play button.
    ASSERT_TRUE(StepUntil([&] { return !Active("panelSetting"); }, 120));

    PlayFromHome();
    ExpectEveryCueMuted(true);
    Press("ButtonPause");
    EXPECT_EQ(TextOf("textSound"), "Sound Off");
    EXPECT_EQ(SpriteOf("imgSound"), Resources::LoadSprite("ui/sound_off"));

    // And back on from the pause panel.
    Press("ButSound");
    EXPECT_TRUE(SettingPause::sound);
    EXPECT_EQ(TextOf("textSound"), "Sound On");
    ExpectEveryCueMuted(false);
}

TEST_F(SoundSetting, EachTogglePlaysTheButtonCue) {
    OpenHome();
    Press("ButtonSetting");
    AudioSource* button = ControlSound::instance->soundButton;
    for (bool soundAfter : {false, true}) {
        button->Stop();
        Press("ButtonSound");
        EXPECT_TRUE(button->isPlaying());
        EXPECT_EQ(SettingPause::sound, soundAfter);
        EXPECT_EQ(button->mute(), !soundAfter);
    }
}

TEST_F(SoundSetting, ReopeningAPanelShowsTheSettingAsItIsNow) {
    OpenHome();
    Press("ButtonSetting");
    Press("ButtonCloseSetting");
    SettingPause::sound = false;  // changed elsewhere while the panel was closed
    Press("ButtonSetting");
    EXPECT_EQ(TextOf("textSound"), "Sound Off");
}

}  // namespace
}  // namespace bv::test
