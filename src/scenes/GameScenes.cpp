#include "scenes/GameScenes.h"

#include "board/PlayGameControll.h"
#include "platform/engine/SceneManager.h"
#include "platform/prefs/PlayerPrefs.h"
#include "scenes/ActorTemplates.h"
#include "scenes/BallTemplate.h"
#include "scenes/GalleryScene.h"
#include "scenes/MenuScenes.h"
#include "scenes/PlayScene.h"
#include "scenes/SceneIndex.h"
#include "turn/EndlessRun.h"
#include "platform/engine/Random.h"

namespace bv {

void RegisterGameScenes() {
    RegisterActorTemplates();
    RegisterBallTemplate();
    SceneManager::Register(scenes::kLaunch, "Launch", [] { BuildLaunchScene(); });
    SceneManager::Register(scenes::kPlay, "Play", [] { BuildPlayScene(); });
    SceneManager::Register(scenes::kHome, "Home", [] { BuildHomeScene(); });
    SceneManager::Register(scenes::kGallery, "Gallery", [] { BuildGalleryScene(); });
}

void StartGame(const GameStart& start) {
    scenes::nextAfterLaunch = scenes::kHome;
    if (start.gallery) {
        SceneManager::LoadScene(scenes::kGallery);
        return;
    }
    if (start.endless) {
        EndlessRun::Begin(Random::seed());
        PlayGameControll::levelPlaying = 1;  // the starting balls of the first level
        scenes::nextAfterLaunch = scenes::kPlay;
    } else if (start.level) {
        // As the level map does: choose the level, then open the play screen.
        PlayGameControll::levelPlaying = *start.level;
        scenes::nextAfterLaunch = scenes::kPlay;
    } else if (!PlayerPrefs::Instance().HasKey("b")) {
        // A fresh install has no level unlocked yet, so its map would be all
        // locks: the first launch goes straight into level 1 and its tutorial
        // (no level chosen: the play screen takes the newest, creating "b").
        PlayGameControll::levelPlaying = 0;
        scenes::nextAfterLaunch = scenes::kPlay;
    }
    SceneManager::LoadScene(scenes::kLaunch);
}

}  // namespace bv
