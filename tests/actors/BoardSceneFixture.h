#pragma once
// The play screen opened on a board of the test's own: cells given by index
// (row from the bottom x 9 + slot), everything else empty. Stand-in balls are
// plain dynamic circles on the ball layer.
#include <functional>
#include <map>

#include "support/PlaySceneFixture.h"

namespace bv {
class GameObject;
class Item;
class ObjectPooler;
}  // namespace bv

namespace bv::test {

class BoardSceneFixture : public PlaySceneFixture {
protected:
    static constexpr int kLevel = 7;  // past the tutorial and the fixed scores

    struct CellDef {
        int code;
        int number;
    };

    void SetUp() override;
    void TearDown() override;

    // Opens level kLevel on a nine-row record holding `cells`.
    PlayGameControll* OpenBoard(const std::map<int, CellDef>& cells);

    static int Index(int row, int slot) { return row * 9 + slot; }
    static Vector2 CellPos(int index);
    // The active board object (brick or pickup) in cell `stt`, or null.
    static GameObject* At(int stt);
    static Item* BrickAt(int stt);
    static int ActiveCount(const ObjectPooler* pool);
    // A ball stand-in at `from`, moving with `velocity`.
    static GameObject* FireBall(Vector2 from, Vector2 velocity);
    // Fires a ball, runs until `done` holds (at most 3 s), then takes the ball
    // away so it hits nothing else. Returns whether `done` held.
    bool FireUntil(Vector2 from, Vector2 velocity, const std::function<bool()>& done);
};

}  // namespace bv::test
