// The play-screen fuzz targets put every input through one harness, keeping
// the runtime's physics world from one input to the next: whatever an input
// left behind (a long volley, refused content, a saved game), the next input
// must play exactly as it does after a fresh one, or a finding would not
// replay on its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "FuzzTargets.h"
#include "actors/BallControll.h"
#include "actors/ObjectPooler.h"
#include "actors/PoolerManager.h"
#include "board/PlayGameControll.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/Log.h"
#include "targets/PlayHarness.h"

namespace bv::test {
namespace {

struct Outcome {
    int score = 0;
    int totalBall = 0;
    int loaded = 0;
    std::vector<int> values;
    std::vector<std::tuple<float, float, bool>> objects;  // mid-volley, every active pooled object: x, y, is a ball
    bool operator==(const Outcome&) const = default;
};

// A level of bricks and pickups the volley reaches: balls hit, break bricks,
// take an extra ball, meet bombs and the deflector within the frames played.
std::string Level() {
    std::vector<int> codes(81, 0), numbers(81, 0);
    for (int cell = 9; cell < 18; ++cell) codes[cell] = 1, numbers[cell] = 1 + cell % 5;
    const int row2[9] = {1, 21, 1, 7, 1, 8, 1, 24, 1};
    for (int slot = 0; slot < 9; ++slot) {
        codes[18 + slot] = row2[slot];
        numbers[18 + slot] = row2[slot] == 1 || row2[slot] == 7 || row2[slot] == 8 ? 2 + slot % 3 : 0;
    }
    std::string text;
    for (int cell = 80; cell >= 0; --cell) text += std::to_string(codes[cell]) + (cell ? "," : "\n.\n");
    for (int cell = 80; cell >= 0; --cell) text += std::to_string(numbers[cell]) + (cell ? "," : "");
    return text;
}

Outcome Play(std::string_view level, std::string_view balls) {
    fuzz::PlayHarness& h = fuzz::PlayHarness::Instance();
    h.Write("ball_starting", balls);
    h.Write("mapdata1", level);
    Outcome out;
    PlayGameControll* c = h.Open(1);
    EXPECT_NE(c, nullptr);
    if (!c) {
        h.Close();
        return out;
    }
    h.Fire(0.4f, 1.0f);
    // Mid-volley, where every bounce so far shows in where the balls are.
    h.Step(50);
    if (PoolerManager* pools = PoolerManager::Instance) {
        for (Transform* child : pools->transform().children()) {
            auto* pool = child->gameObject().GetComponent<ObjectPooler>();
            if (!pool) continue;
            for (GameObject* go : pool->PooledObjects) {
                if (!go->activeInHierarchy()) continue;
                const Vector3 p = go->transform().position();
                out.objects.emplace_back(p.x, p.y, go->GetComponent<BallControll>() != nullptr);
            }
        }
    }
    std::sort(out.objects.begin(), out.objects.end());
    h.Step(100);
    c = PlayGameControll::instane;
    if (c) {
        out.score = c->score;
        out.loaded = c->loaded;
    }
    out.totalBall = PlayGameControll::totalBall;
    if (PlayGameControll::valuesDim) out.values = *PlayGameControll::valuesDim;
    h.Close();
    return out;
}

TEST(PlayHarnessTest, AnInputPlaysTheSameWhateverTheInputBeforeIt) {
    LogCapture quiet;
    const std::string level = Level();
    const Outcome first = Play(level, "12");
    ASSERT_GT(first.score, 0) << "the volley should break bricks";
    ASSERT_FALSE(first.objects.empty());

    // Inputs that leave other things behind: a long volley of many balls, a
    // refused level, a level that ends at once.
    Play(level, "400");
    Play("1,2,3\n.\nnot numbers", "12");
    Play("0,0,0,0,0,0,0,0,1\n.\n0,0,0,0,0,0,0,0,1", "3");

    const Outcome again = Play(level, "12");
    EXPECT_EQ(again.score, first.score);
    EXPECT_EQ(again.totalBall, first.totalBall);
    EXPECT_EQ(again.loaded, first.loaded);
    EXPECT_EQ(again.values, first.values);
    EXPECT_TRUE(again.objects == first.objects) << "the board or the balls stand elsewhere after other inputs";
    EXPECT_EQ(Runtime::Get().exitCode(), 0);

    // The comparison sees a volley's details: one more ball is another board.
    const Outcome more = Play(level, "13");
    EXPECT_FALSE(more.objects == first.objects);
}

}  // namespace
}  // namespace bv::test
