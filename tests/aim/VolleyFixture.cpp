/*
 * Opens a play screen for the ball tests, feeds it touches and steps frames until the volley
 * reaches a wanted state. SetUp clears the static state, installs a scripted advert backend and
 * counts end-of-turn events in turnEnds. A test then calls Open, which writes the level files
 * before loading the screen into c, and Fire. WaitTurnEnds follows the ball side through turnEnds,
 * while WaitAimAllowed follows the controller through c->endTurn.
 */
#include "aim/VolleyFixture.h"

#include "actors/BallControll.h"
#include "actors/ObjectPooler.h"
#include "actors/PoolerManager.h"
#include "board/PlayGameControll.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Runtime.h"
#include "services/OM_AdManager.h"

namespace bv::test {
namespace {

class TestAdBackend final : public AdBackend {
public:
    bool IsRewardedVideoLoaded() override { return TestAds::loaded; }
    void RequestRewardedVideo() override {}
    void ShowRewardedVideo() override {
        ++TestAds::shows;
        // The show is counted even if nothing is loaded, and a video that does not pay out stays
        // loaded.
        if (!TestAds::loaded || !TestAds::paysOut) return;
        TestAds::loaded = false;
        Runtime::Get().DelayedCall(0.0f, [] {
            // The reward arrives through a delayed call, by which time the play screen may be
            // gone.
            if (PlayGameControll::instane) PlayGameControll::instane->FinishAds();
        });
    }
    void RequestAds() override {}
    void ShowIntertitial() override {}
};

}  // namespace

void VolleyFixture::SetUp() {
    PlaySceneFixture::SetUp();
    BallControll::ResetStatics();
    TestAds::loaded = false;
    TestAds::paysOut = false;
    TestAds::shows = 0;
    turnEnds = 0;
    OM_AdManager::SetBackend(std::make_unique<TestAdBackend>());
    BallControll::eventEndTurn.Subscribe([this] { ++turnEnds; });
}

void VolleyFixture::TearDown() {
    PlaySceneFixture::TearDown();
    BallControll::ResetStatics();
    OM_AdManager::SetBackend(nullptr);
}

std::string VolleyFixture::Level(const std::vector<int>& codes, int number) {
    // Level texts list the cells from the highest index down.
    std::string keys, numbers;
    // Tests the index before lowering it, so the unsigned counter stops after cell 0. Codes
    // {1,0,2} with number 5 give "2,0,1.5,0,5".
    for (size_t i = codes.size(); i-- > 0;) {
        keys += std::to_string(codes[i]);
        numbers += std::to_string(codes[i] ? number : 0);
        if (i) {
            keys += ",";
            numbers += ",";
        }
    }
    return keys + "." + numbers;
}

PlayGameControll* VolleyFixture::Open(int balls, const std::vector<int>& codes, int number) {
    std::vector<int> cells = codes;
    if (cells.empty()) {
        cells.assign(81, 0);
        cells[80] = 1;  // row 8, slot 8: the top-left corner
    }
    WriteLevel(1, Level(cells, number));
    WriteBallStarting(std::to_string(balls));
    c = OpenPlay(1);
    return c;
}

// The press and the release each get a frame of their own, so the aim is set before the release
// fires it.
void VolleyFixture::Fire(Vector2 at) {
    PointerDown(at);
    Step();
    PointerUp(at);
    Step();
}

bool VolleyFixture::WaitTurnEnds(int count, int maxFrames) {
    return StepUntil([&] { return turnEnds >= count; }, maxFrames);
}

bool VolleyFixture::WaitAimAllowed(int maxFrames) {
    return StepUntil([&] { return c && c->endTurn; }, maxFrames);
}

std::vector<BallControll*> VolleyFixture::ActiveBalls() {
    std::vector<BallControll*> out;
    PoolerManager* pools = PoolerManager::Instance;
    if (!pools || !pools->ballPooler) return out;
    for (GameObject* go : pools->ballPooler->PooledObjects)
        if (go->activeInHierarchy())
            if (auto* ball = go->GetComponent<BallControll>()) out.push_back(ball);
    return out;
}

BallControll* VolleyFixture::Launch(Vector2 at, Vector2 velocity) {
    GameObject* go = PoolerManager::Instance->ballPooler->GetPooledObject();
    auto* ball = go->GetComponent<BallControll>();
    go->transform().SetPosition({at.x, at.y, 0});
    // A ball leaves at direction times force times duplicate, so dividing by both makes it fly at
    // exactly the given velocity. This has to be set before SetActive sends the ball off.
    BallControll::direction = velocity / (ball->force * BallControll::duplicate);
    go->SetActive(true);
    return ball;
}

}  // namespace bv::test
