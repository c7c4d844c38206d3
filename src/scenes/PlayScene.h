#pragma once
// The play screen (scene build index 1).
namespace bv {

class PlayGameControll;

// Builds every object of the play screen; returns the controller, active.
PlayGameControll* BuildPlayScene();

}  // namespace bv
