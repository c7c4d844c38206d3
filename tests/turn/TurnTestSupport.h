#pragma once
// Small helpers for the turn and saved-game tests: level texts by cell index,
// the bricks standing on the board, and waiting for the board to come to rest.
#include <string>
#include <vector>

#include "platform/engine/Math.h"

namespace bv {
class GameObject;
class PlayGameControll;
}

namespace bv::test {

// A level text from codes and numbers listed by cell index (cell 0 first);
// the text itself lists them from the highest index down, as level files do.
std::string LevelText(const std::vector<int>& codes, const std::vector<int>& numbers);

struct PlacedBrick {
    int stt = -1;
    int value = 0;
    Vector2 position;
    GameObject* object = nullptr;
};

// Every active brick under the pools, in pool order.
std::vector<PlacedBrick> ActiveBricks();

// World position of cell slot `slot` in grid row `gridRow` (0 lowest, 8 top).
Vector2 GridPosition(int gridRow, int slot);

// The board root's y.
float RootY();

}  // namespace bv::test
