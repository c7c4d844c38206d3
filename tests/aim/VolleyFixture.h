#pragma once
// A play screen on a level of the test's own for the ball and aim tests:
// open it with a ball count and a few bricks, aim and fire like a player,
// and watch the balls of the volley.
#include <string>
#include <vector>

#include "platform/engine/Math.h"
#include "support/PlaySceneFixture.h"

namespace bv {
class BallControll;
class GameObject;
}

namespace bv::test {

// An advert network the test drives: whether a rewarded video is loaded,
// how many were shown, and whether a shown one pays out (the next frame,
// through the controller's reward delivery, as the real hand-off does).
struct TestAds {
    static inline bool loaded = false;
    static inline bool paysOut = false;
    static inline int shows = 0;
};

class VolleyFixture : public PlaySceneFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // A level text from codes by cell index (cell 0 first), numbers all `number`.
    static std::string Level(const std::vector<int>& codes, int number);
    // Opens level 1 with `balls` balls and the given cells (default: a single
    // strong brick in the top-left corner, out of the way of most shots).
    PlayGameControll* Open(int balls, const std::vector<int>& codes = {}, int number = 500);

    // Touch down at `at`, then release there: a touch-aimed volley.
    void Fire(Vector2 at);
    // Steps until the ball side has ended `count` turns in all; false on the cap.
    bool WaitTurnEnds(int count, int maxFrames = 60 * 60);
    // Steps until the player may aim again; false on the cap.
    bool WaitAimAllowed(int maxFrames = 60 * 20);

    // The balls of the current pool that are out (active).
    static std::vector<BallControll*> ActiveBalls();
    // A ball of the pool placed at `at` and sent along `velocity`, as the
    // launcher would (direction and the speed factor set first).
    static BallControll* Launch(Vector2 at, Vector2 velocity);

    PlayGameControll* c = nullptr;
    int turnEnds = 0;  // times the ball side ended a turn (eventEndTurn)
};

}  // namespace bv::test
