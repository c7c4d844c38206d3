#pragma once
// A play screen on levels of the test's own, with helpers to end a volley the
// way the last ball does and to wait until the board stands still.
#include <string>

#include "support/PlaySceneFixture.h"

namespace bv::test {

// An advert network the test controls: whether a rewarded video is ready,
// and how many interstitials and rewarded-video requests the game made.
struct FakeAds {
    static inline bool rewardedReady = false;
    static inline int interstitials = 0;
    static inline int rewardedRequests = 0;
};

class TurnFixture : public PlaySceneFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // Ends the volley as the last returning ball does and runs until every
    // advance it set off has arrived and the board has stood still for a second.
    void EndVolley();
    // Runs until the board root has not moved for a second (at most 20 s).
    void Settle();
    // Every brick cell whose row stands on the grid is on the board exactly
    // once, at its grid position, with the code and number the record holds;
    // nothing else is.
    void ExpectBoardMatchesRecord(const std::string& when);

    PlayGameControll* c = nullptr;
};

}  // namespace bv::test
