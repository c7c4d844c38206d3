#pragma once
// Endless mode: the play screen with no level file. The board starts with
// one generated row at the top; every advance after a volley brings a new
// generated row in (numbers rising with the turn, an extra-ball pickup in
// each row so the volley grows), the level never runs out of bricks, no
// stars are awarded and nothing is saved as a level in progress. The run
// ends when a brick reaches the losing line: the best score and best turn
// are kept under keys of their own and the run's panel shows them.
//
// The play-screen code asks Active() at the few places where a run differs
// from a level. Main thread only.
#include <array>
#include <cstdint>
#include <functional>

namespace bv {

class GameObject;
class PlayGameControll;

class EndlessRun {
public:
    EndlessRun() = delete;

    static constexpr const char* kBestScoreKey = "endless_best_score";
    static constexpr const char* kBestTurnKey = "endless_best_turn";
    // Balls at the start of a run: the first level's.
    static constexpr int kStartBalls = 10;

    struct Row {
        std::array<int, 9> codes{};    // by column slot, as in the level record
        std::array<int, 9> numbers{};
    };
    // The row that enters at `turn` (1 = the row on the board at the start),
    // drawn from `state`, which it advances.
    static Row MakeRow(int turn, uint64_t& state);

    // The next play-screen start is a run seeded with `seed`.
    static void Begin(uint64_t seed);
    // Back to levels (the play screen has been left).
    static void End();
    static bool Active() { return active_; }
    // True once the run's brick has reached the line.
    static bool Over() { return over_; }
    // Rows entered so far in this run.
    static int Turn() { return turn_; }
    static uint64_t Seed() { return seed_; }

    // Level start: fills the controller's level record with the first rows.
    static void FillStartRecord(PlayGameControll& c);
    // Appends the next generated row to the level record (an advance needs it).
    static void AddRow(PlayGameControll& c);
    // A brick reached the losing line: keeps the bests, opens the run's panel.
    static void Lose(PlayGameControll& c);

    // Stored bests (0 when none).
    static int BestScore();
    static int BestTurn();
    // Score of the run that just ended (the controller's score at the line).
    static int LastScore() { return lastScore_; }

    // The run's end panel; its builder sets it.
    static inline GameObject* panel = nullptr;

private:
    static inline bool active_ = false;
    static inline bool over_ = false;
    static inline int turn_ = 0;
    static inline int lastScore_ = 0;
    static inline uint64_t seed_ = 0;
    static inline uint64_t state_ = 0;
};

}  // namespace bv
