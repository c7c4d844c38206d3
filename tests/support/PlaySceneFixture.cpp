/*
 * Gives each test clean game statics, a level folder of its own and the registered scenes, then
 * opens the play screen on request. Level files have to be written before OpenPlay, which loads
 * the profile, sets the level number and only then loads the scene.
 */
#include "support/PlaySceneFixture.h"

#include <fstream>

#include "actors/BallControll.h"
#include "actors/PoolerManager.h"
#include "board/PlayGameControll.h"
#include "platform/engine/Resources.h"
#include "platform/engine/SceneManager.h"
#include "profile/AppInitInfo.h"
#include "scenes/GameScenes.h"
#include "scenes/SceneIndex.h"
#include "screens/BackDeviceGame.h"
#include "turn/CheckGameEndFail.h"
#include "turn/ControlEndgame.h"
#include "turn/EndPanels.h"

namespace bv::test {

void PlaySceneFixture::SetUp() {
    RuntimeFixture::SetUp();
    PlayGameControll::ResetStatics();
    AppInitInfo::ResetToProcessStart();
    EndPanels::Reset();
    ControlEndgame::win = false;
    ControlEndgame::score = 0;
    BackDeviceGame::status = 0;
    BallControll::posEnd = {0, -5.6f};
    levelsDir = dataDir() / "levels";
    std::filesystem::create_directories(levelsDir);
    Resources::SetTextDir(levelsDir);
    RegisterGameScenes();
}

void PlaySceneFixture::TearDown() {
    // The runtime goes down first, so the resets below also wipe whatever its shutdown leaves in
    // the statics.
    RuntimeFixture::TearDown();
    PlayGameControll::ResetStatics();
    AppInitInfo::ResetToProcessStart();
    EndPanels::Reset();
}

void PlaySceneFixture::WriteLevel(int n, const std::string& text) {
    std::ofstream(levelsDir / ("mapdata" + std::to_string(n)), std::ios::binary) << text;
}

void PlaySceneFixture::WriteBallStarting(const std::string& text) {
    std::ofstream(levelsDir / "ball_starting", std::ios::binary) << text;
}

void PlaySceneFixture::UseShippedLevels() { Resources::SetTextDir(Resources::assetsDir() / "levels"); }

PlayGameControll* PlaySceneFixture::OpenPlay(int level) {
    AppInitInfo::InitInfo();
    PlayGameControll::levelPlaying = level;
    SceneManager::LoadScene(scenes::kPlay);
    // The controller is read only after these frames, once the scene has had time to start.
    Step(2);
    return PlayGameControll::instane;
}

// The codes come first, then a dot, then the numbers, with nine entries per row in each half.
// Filled(1, 1, 5) gives nine 1s, a dot and nine 5s, all separated by commas; zero rows give just
// the dot.
std::string PlaySceneFixture::Filled(int rows, int code, int number) {
    std::string codes, numbers;
    for (int i = 0; i < rows * 9; ++i) {
        if (i) {
            codes += ",";
            numbers += ",";
        }
        codes += std::to_string(code);
        numbers += std::to_string(number);
    }
    return codes + "." + numbers;
}

}  // namespace bv::test
