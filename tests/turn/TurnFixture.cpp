/*
 * Sets up a play screen whose adverts are faked, and drives turns on it without firing balls.
 * SetUp puts a fake advert network behind OM_AdManager, which answers from and counts into the
 * static FakeAds. EndVolley ends a turn directly and then uses Settle to wait until the board root
 * rests. ExpectBoardMatchesRecord needs that rest, as it compares the bricks on the board with the
 * level's record shifted by slAdvance.
 */
#include "turn/TurnFixture.h"

#include <map>

#include "board/PlayGameControll.h"
#include "services/OM_AdManager.h"
#include "turn/TurnTestSupport.h"

namespace bv::test {

namespace {

// A rewarded video asked for here neither shows nor reports back, so a test that wants the payout
// calls FinishAds itself.
class FakeAdBackend final : public AdBackend {
public:
    bool IsRewardedVideoLoaded() override { return FakeAds::rewardedReady; }
    void RequestRewardedVideo() override { ++FakeAds::rewardedRequests; }
    void ShowRewardedVideo() override {}
    void RequestAds() override {}
    void ShowIntertitial() override { ++FakeAds::interstitials; }
};

}  // namespace

void TurnFixture::SetUp() {
    PlaySceneFixture::SetUp();
    // These are static and outlive a test, so without the reset one test's adverts would count in
    // the next.
    FakeAds::rewardedReady = false;
    FakeAds::interstitials = 0;
    FakeAds::rewardedRequests = 0;
    OM_AdManager::SetBackend(std::make_unique<FakeAdBackend>());
    WriteBallStarting("30\n30\n30\n30\n30\n30\n30\n30");
}

void TurnFixture::TearDown() {
    // The screen goes first, so an advert call made while it closes still finds the fake network.
    PlaySceneFixture::TearDown();
    OM_AdManager::SetBackend(nullptr);
}

void TurnFixture::EndVolley() {
    ASSERT_NE(c, nullptr);
    c->endTurn = false;  // as firing the volley leaves it
    c->EndTurn();
    ASSERT_TRUE(StepUntil([&] { return c->endTurn; }, 600)) << "the board never arrived";
    Settle();
}

void TurnFixture::Settle() {
    float y = RootY();
    int still = 0;
    for (int i = 0; i < 1200 && still < 60; ++i) {
        Step();
        const float now = RootY();
        // Any movement starts the count again. Asking for 60 still frames keeps a pause such as
        // the 0.5 s (30 frames) before the continue's rise from passing for rest.
        still = now == y ? still + 1 : 0;
        y = now;
    }
    ASSERT_GE(still, 60) << "the board kept moving";
}

void TurnFixture::ExpectBoardMatchesRecord(const std::string& when) {
    SCOPED_TRACE(when);
    const std::vector<int>& keys = *PlayGameControll::keysDim;
    const std::vector<int>& values = *PlayGameControll::valuesDim;
    std::map<int, PlacedBrick> byCell;
    for (const PlacedBrick& b : ActiveBricks())
        EXPECT_TRUE(byCell.emplace(b.stt, b).second) << "cell " << b.stt << " is on the board twice";
    EXPECT_NEAR(RootY(), -c->slAdvance * c->vectorUnit.y, 1e-3) << "the board root is off its row";
    for (int i = 0; i < static_cast<int>(keys.size()); ++i) {
        // The record's row less the advances made: cell 20 is in row 2 and stands in grid row 1
        // after one advance. At slAdvance -3, row 0 stands in grid row 3.
        const int grid = i / 9 - c->slAdvance;
        const bool brick = keys[static_cast<size_t>(i)] >= 1 && keys[static_cast<size_t>(i)] <= 10;
        const bool expected = brick && grid >= 0 && grid <= 8;
        auto it = byCell.find(i);
        if (!expected) {
            EXPECT_EQ(it, byCell.end()) << "cell " << i << " (grid row " << grid << ") should not be on the board";
            continue;
        }
        if (it == byCell.end()) {
            ADD_FAILURE() << "cell " << i << " (grid row " << grid << ") is missing";
            continue;
        }
        const Vector2 want = GridPosition(grid, i % 9);
        EXPECT_NEAR(it->second.position.x, want.x, 1e-3) << "cell " << i;
        EXPECT_NEAR(it->second.position.y, want.y, 0.1) << "cell " << i;
        const int number = values[static_cast<size_t>(i)];
        // A brick of code 2 carries double its recorded number: 50 in the record is 100 on the
        // board.
        EXPECT_EQ(it->second.value, keys[static_cast<size_t>(i)] == 2 ? 2 * number : number) << "cell " << i;
    }
}

}  // namespace bv::test
