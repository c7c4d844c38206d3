#pragma once
// The game's scenes and how a run begins.
#include <optional>

namespace bv {

struct GameStart {
    std::optional<int> level;  // --level N: open the play screen on level N
    bool autoplay = false;
    bool gallery = false;      // --gallery: the art review screen
    bool endless = false;      // --endless: open the play screen on an endless run
};

// Registers every scene builder and template with the runtime.
void RegisterGameScenes();
// Loads the first scene for this run.
void StartGame(const GameStart& start);

}  // namespace bv
