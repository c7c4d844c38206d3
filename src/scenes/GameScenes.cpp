#include "scenes/GameScenes.h"

#include "board/PlayGameControll.h"
#include "platform/engine/SceneManager.h"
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
    }
    SceneManager::LoadScene(scenes::kLaunch);
}

}  // namespace bv
