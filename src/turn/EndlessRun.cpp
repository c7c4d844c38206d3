#include "turn/EndlessRun.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "board/PlayGameControll.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/services/Analytics.h"
#include "platform/ui/Text.h"
#include "screens/BackDeviceGame.h"

namespace bv {
namespace {

// Cell codes of the level record.
constexpr int kSquare = 1, kDoubled = 2, kBombFirst = 7, kBombLast = 10;
constexpr int kLaserFirst = 18, kLaserLast = 20, kPlusBall = 21;

// Turns over which the numbers' growth doubles.
constexpr float kSteepTurns = 50.0f;

// SplitMix64: small, fast and the same everywhere, so a seed gives the same rows.
uint64_t Next(uint64_t& s) {
    uint64_t z = (s += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}
int Below(uint64_t& s, int n) { return static_cast<int>(Next(s) % static_cast<uint64_t>(n)); }
float Unit(uint64_t& s) { return static_cast<float>(Next(s) >> 40) / static_cast<float>(1ull << 24); }

void Append(PlayGameControll& c, const EndlessRun::Row& row) {
    for (int slot = 0; slot < 9; ++slot) {
        c.keys.push_back(row.codes[static_cast<size_t>(slot)]);
        c.values.push_back(row.numbers[static_cast<size_t>(slot)]);
        if (row.codes[static_cast<size_t>(slot)] != 0) ++c.totalBricks;
    }
    PlayGameControll::brickNumMax =
        std::max(PlayGameControll::brickNumMax, *std::max_element(row.numbers.begin(), row.numbers.end()));
}

void ShowTurn(PlayGameControll& c) {
    if (!c.txtStage) return;
    // Into the room the caption already has: a turn's row takes nothing from the heap.
    char line[48];
    const int n = std::snprintf(line, sizeof line, "Endless - Turn %d", EndlessRun::Turn());
    c.txtStage->text.assign(line, static_cast<size_t>(std::clamp(n, 0, static_cast<int>(sizeof line) - 1)));
}

}  // namespace

EndlessRun::Row EndlessRun::MakeRow(int turn, uint64_t& state) {
    Row row;
    turn = std::max(1, turn);
    // Two to five bricks early on, up to seven later; the rest stays open.
    const int bricks = std::min(7, 2 + Below(state, 4) + turn / 20);
    std::array<int, 9> slots{0, 1, 2, 3, 4, 5, 6, 7, 8};
    for (int i = 8; i > 0; --i) std::swap(slots[static_cast<size_t>(i)], slots[static_cast<size_t>(Below(state, i + 1))]);
    for (int i = 0; i < bricks; ++i) {
        const size_t slot = static_cast<size_t>(slots[static_cast<size_t>(i)]);
        // About the turn to twice the turn, and more as the run goes on: the
        // volley grows by about one ball a turn, the numbers faster.
        const float t = static_cast<float>(turn);
        int n = std::max(1, static_cast<int>(std::lround(t * (1.0f + Unit(state)) * (1.0f + t / kSteepTurns))));
        int code = kSquare;
        const int kind = Below(state, 100);
        if (turn >= 3 && kind < 6) {
            code = kBombFirst + Below(state, kBombLast - kBombFirst + 1);
            n = std::max(1, n * 3 / 5);  // a bomb is help: keep it breakable
        } else if (turn >= 5 && kind < 14) {
            code = kDoubled;            // shown doubled
            n = std::max(1, (n + 1) / 2);
        }
        row.codes[slot] = code;
        row.numbers[slot] = n;
    }
    // Every row brings one extra ball, and now and then a laser.
    row.codes[static_cast<size_t>(slots[static_cast<size_t>(bricks)])] = kPlusBall;
    if (turn >= 4 && bricks < 8 && Below(state, 100) < 10)
        row.codes[static_cast<size_t>(slots[static_cast<size_t>(bricks + 1)])] =
            kLaserFirst + Below(state, kLaserLast - kLaserFirst + 1);
    return row;
}

void EndlessRun::Begin(uint64_t seed) {
    active_ = true;
    over_ = false;
    turn_ = 0;
    lastScore_ = 0;
    seed_ = seed;
    state_ = seed;
    Log::Info("ENDLESS", "a run begins, seed " + std::to_string(seed));
}

void EndlessRun::End() {
    if (active_) Log::Info("ENDLESS", "back to levels");
    active_ = false;
    over_ = false;
    turn_ = 0;
}

void EndlessRun::FillStartRecord(PlayGameControll& c) {
    // A replay of the run starts over with the same seed's rows.
    over_ = false;
    turn_ = 0;
    state_ = seed_;
    c.keys.clear();
    c.values.clear();
    c.totalBricks = 0;
    PlayGameControll::brickNumMax = 0;
    // Eight open rows under the first generated one, which stands in the top row.
    c.keys.assign(72, 0);
    c.values.assign(72, 0);
    // A row a turn for a long run, and the caption's room, made now.
    constexpr size_t kTurnsAhead = 1000;
    c.keys.reserve(72 + 9 * kTurnsAhead);
    c.values.reserve(72 + 9 * kTurnsAhead);
    if (c.txtStage) c.txtStage->text.reserve(32);
    PlayGameControll::keysDim = &c.keys;
    PlayGameControll::valuesDim = &c.values;
    AddRow(c);
}

void EndlessRun::AddRow(PlayGameControll& c) {
    if (over_) return;  // the advance that brought the line its brick adds nothing more
    ++turn_;
    Append(c, MakeRow(turn_, state_));
    ShowTurn(c);
}

int EndlessRun::BestScore() { return PlayerPrefs::Instance().GetInt(kBestScoreKey); }
int EndlessRun::BestTurn() { return PlayerPrefs::Instance().GetInt(kBestTurnKey); }

void EndlessRun::Lose(PlayGameControll& c) {
    if (over_) return;
    over_ = true;
    lastScore_ = c.score;
    PlayerPrefs& prefs = PlayerPrefs::Instance();
    // A best is only ever raised.
    if (c.score > BestScore()) prefs.SetInt(kBestScoreKey, c.score);
    if (turn_ > BestTurn()) prefs.SetInt(kBestTurnKey, turn_);
    Analytics::Instance().LogEvent("endless_over", {{"score", static_cast<int64_t>(c.score)},
                                                    {"turn", static_cast<int64_t>(turn_)}});
    Log::Info("ENDLESS", "run over at turn " + std::to_string(turn_) + ", score " + std::to_string(c.score) +
                             "; best " + std::to_string(BestScore()) + " / turn " + std::to_string(BestTurn()));
    BackDeviceGame::status = 10;  // the run's panel answers the back key itself
    if (panel) {
        panel->SetActive(true);
    } else {
        Log::Warning("ENDLESS", "no endless panel in the scene; the run just stops");
    }
}

}  // namespace bv
