#pragma once
// Boots the runtime with the game's scenes registered and a folder of level
// files of the test's own, then opens the play screen the way the level map
// does. Statics of the game are reset around every test.
#include <filesystem>
#include <string>

#include "support/RuntimeFixture.h"

namespace bv {
class PlayGameControll;
}

namespace bv::test {

class PlaySceneFixture : public RuntimeFixture {
protected:
    void SetUp() override;
    void TearDown() override;

public:
    // Writes a level text "mapdataN" into the test's level folder.
    void WriteLevel(int n, const std::string& text);
    // Writes "ball_starting" (exactly as given).
    void WriteBallStarting(const std::string& text);
    // Uses the shipped levels instead of the test's folder.
    void UseShippedLevels();
    // Loads the play screen with levelPlaying = level and runs until it started.
    PlayGameControll* OpenPlay(int level);
    // A level text of `rows` rows where every cell holds `code` and `number`.
    static std::string Filled(int rows, int code, int number);

    std::filesystem::path levelsDir;
};

}  // namespace bv::test
