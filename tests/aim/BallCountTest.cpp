// The ball count: the add-balls reward, the balls skill's one-turn
// multiplication, the count-up captions, and the skins on the markers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actors/BallControll.h"
#include "aim/VolleyFixture.h"
#include "board/PlayGameControll.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Resources.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/Time.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/render/TextRenderer.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "profile/AppInitInfo.h"
#include "skills/OptionsControl.h"

namespace bv::test {
namespace {

// Follows the ball count through its two sources, the add-balls reward and the balls skill, by
// watching the launch caption frame by frame and comparing it with PlayGameControll::totalBall.
// TestAds stands in for the video, and its flags are set before the level opens when the button is
// to be offered from the start. Where the effect must last or wear off, the test fires, waits for
// the turn to end and then for aiming to be allowed, as only then is the count settled.
class BallCountTest : public VolleyFixture {
protected:
    // The time is kept beside the text so that the pace of the count can be checked as well as its
    // values.
    struct Caption {
        std::string text;
        double at;
    };
    // Every change of the launch caption over `frames` frames, with its time.
    std::vector<Caption> WatchCaption(int frames) {
        // Starts with the caption as it stands, so seen is never empty and back() is valid. After
        // that only changes are added, however many frames a text stays up.
        std::vector<Caption> seen{{c->txtSllBallStart->text, Time::time()}};
        for (int i = 0; i < frames; ++i) {
            Step();
            if (c->txtSllBallStart->text != seen.back().text) seen.push_back({c->txtSllBallStart->text, Time::time()});
        }
        return seen;
    }
    static std::vector<std::string> Texts(const std::vector<Caption>& seen) {
        std::vector<std::string> out;
        for (const Caption& s : seen) out.push_back(s.text);
        return out;
    }
    // Both signs are needed: a button that is only disabled, or only coloured grey, does not count
    // as grey.
    bool ButtonGrey() const { return !c->buttonAddBall->interactable && c->imageAddBall->color == Color::Grey(); }
};

TEST_F(BallCountTest, AddBallsRewardCountsUpByTwentyOncePerLevel) {
    TestAds::loaded = true;
    TestAds::paysOut = true;
    ASSERT_NE(Open(15), nullptr);
    ASSERT_NE(c->buttonAddBall, nullptr);
    EXPECT_FALSE(ButtonGrey()) << "a loaded video should offer the reward";

    Click("addBall");
    // The click, the payout a frame later, then five steps 0.1 s apart.
    const std::vector<Caption> seen = WatchCaption(60);
    // The reward of 20 is shown in five steps of 4, from 15 up to 35. The x15 is the caption from
    // before the payout.
    const std::vector<std::string> want{"x15", "x19", "x23", "x27", "x31", "x35"};
    EXPECT_EQ(Texts(seen), want);
    // Starts at the third entry, because the gap between the first two is the wait for the payout
    // and not a counting step.
    for (size_t i = 2; i < seen.size(); ++i) EXPECT_NEAR(seen[i].at - seen[i - 1].at, 0.1, 0.02) << seen[i].text;
    EXPECT_EQ(PlayGameControll::totalBall, 35);
    EXPECT_EQ(c->txtSllBallEnd->text, "x35");
    EXPECT_EQ(TestAds::shows, 1);
    EXPECT_EQ(c->clickAddBallButton_Tag, 0);
    EXPECT_TRUE(ButtonGrey());

    // A new video loads, yet the reward stays used for the rest of the level.
    TestAds::loaded = true;
    // A whole turn is played because the button is refreshed around it, which is where a spent
    // reward could wrongly come back.
    Fire({0.0f, 3.0f});
    EXPECT_TRUE(ButtonGrey()) << "firing greys the button for the volley";
    ASSERT_TRUE(WaitTurnEnds(1));
    ASSERT_TRUE(WaitAimAllowed());
    EXPECT_TRUE(ButtonGrey());
    Click("addBall");
    Step(30);
    EXPECT_EQ(TestAds::shows, 1);
    EXPECT_EQ(PlayGameControll::totalBall, 35);
}

TEST_F(BallCountTest, NoVideoKeepsTheRewardForLater) {
    ASSERT_NE(Open(15), nullptr);
    EXPECT_TRUE(ButtonGrey());
    // Called directly, since a click on the grey button might never reach it.
    c->addBalls();
    Step(30);
    EXPECT_FALSE(c->isClickAddBallButton) << "the once-a-level reward was spent on no video";
    EXPECT_EQ(c->clickAddBallButton_Tag, 0);
    EXPECT_EQ(PlayGameControll::totalBall, 15);
    // Once a video has loaded, the next refresh offers it.
    TestAds::loaded = true;
    // A loaded video does not change the button by itself; this refresh has to run.
    c->SetButtonAddBallState();
    EXPECT_FALSE(ButtonGrey());
    EXPECT_TRUE(c->addBall->activeSelf());
}

struct SkillCase {
    int balls;
    bool alsoReward;  // the add-balls reward arrives while the count is tripled
    std::vector<std::string> captions;
    int during;
    int after;
};

TEST_F(BallCountTest, BallsSkillTriplesForOneTurn) {
    // The skill adds twice the count in five whole steps. For 10 that is 20, in steps of 4. For 7
    // it is 14, in steps of 14 / 5 = 2, which reach only 17, so the last caption jumps to 21. The
    // totals after the turn are a whole division by three: 30 gives 10, 21 gives 7, and 50, with
    // the reward included, gives 16.
    const SkillCase cases[] = {
        {10, false, {"x14", "x18", "x22", "x26", "x30"}, 30, 10},
        {7, false, {"x9", "x11", "x13", "x15", "x17", "x21"}, 21, 7},
        {10, true, {}, 50, 16},
    };
    for (const SkillCase& k : cases) {
        SCOPED_TRACE(k.balls);
        TearDown();
        SetUp();
        TestAds::loaded = k.alsoReward;
        TestAds::paysOut = true;
        ASSERT_NE(Open(k.balls), nullptr);
        // What the balls skill does.
        OptionsControl::isClickBallsButton = true;
        c->isTempAddBall = true;
        // Here 2 adds twice the count, while the 1 used in the test below adds the flat 20.
        // Watching begins after this call, so the first caption seen is x14 and not x10.
        c->ComepleteAddBall(2);  // its first count step shows at once
        const std::vector<Caption> seen = WatchCaption(40);
        // The case with the reward lists no captions and is judged by its totals alone.
        if (!k.captions.empty()) {
            EXPECT_EQ(Texts(seen), k.captions);
        }
        if (k.alsoReward) {
            Click("addBall");
            // Sixty frames cover the payout and the five steps of 0.1 s.
            Step(60);
        }
        EXPECT_EQ(PlayGameControll::totalBall, k.during);

        Fire({0.0f, 3.0f});
        ASSERT_TRUE(WaitTurnEnds(1));
        ASSERT_TRUE(WaitAimAllowed());
        EXPECT_EQ(PlayGameControll::totalBall, k.after);
        EXPECT_EQ(c->txtSllBallStart->text, "x" + std::to_string(k.after));
        EXPECT_FALSE(c->isTempAddBall);
        EXPECT_FALSE(OptionsControl::isClickBallsButton) << "the skill stays spent after its turn";
    }
}

TEST_F(BallCountTest, CountUpWithNoStepsStillLandsOnTheTotal) {
    ASSERT_NE(Open(4), nullptr);
    // With no steps to divide the 20 into, the caption has to go straight from 4 to 24.
    c->changSpeed = 0;  // scene data gone wrong: no division by zero
    c->ComepleteAddBall(1);
    Step(5);
    EXPECT_EQ(c->txtSllBallStart->text, "x24");
    EXPECT_EQ(PlayGameControll::totalBall, 24);
}

TEST_F(BallCountTest, TheStarBurstsAreMadeAtLevelStartAndShownAgain) {
    ASSERT_NE(Open(4), nullptr);
    auto starsInScene = [] {
        int n = 0;
        for (auto& go : Runtime::Get().objects()) n += go->name() == "Stars";
        return n;
    };
    // One for balls added, one for the balls skill's end, which may show together.
    ASSERT_EQ(c->starBursts.size(), 2u) << "made with the level";
    GameObject* first = c->starBursts[0];
    GameObject* second = c->starBursts[1];
    EXPECT_FALSE(first->activeSelf());
    EXPECT_FALSE(second->activeSelf());
    EXPECT_EQ(starsInScene(), 2);

    c->ComepleteAddBall(1);
    EXPECT_TRUE(first->activeSelf());
    EXPECT_FLOAT_EQ(first->transform().position().y, BallControll::posEnd.y + 1);
    c->RecoverBalls();  // a second burst while the first still shows: the other kept one
    EXPECT_TRUE(second->activeSelf());
    Step(135);  // past their 2 s
    EXPECT_FALSE(first->activeSelf());
    EXPECT_FALSE(second->activeSelf());

    for (int i = 0; i < 3; ++i) {
        c->ComepleteAddBall(1);
        Step(135);
    }
    EXPECT_EQ(c->starBursts.size(), 2u) << "hidden bursts are shown again, none made";
    EXPECT_EQ(starsInScene(), 2);
}

TEST_F(BallCountTest, OnlyListedSkinsChangeTheMarkers) {
    ASSERT_NE(Open(4), nullptr);
    auto spriteOf = [](GameObject* go) { return go->GetComponent<SpriteRenderer>()->sprite; };
    const Sprite* tennis = Resources::LoadSprite("Skin/Tennis Ball");
    ASSERT_NE(tennis, nullptr);
    AppInitInfo::skin = 5;
    c->ChangeBallSkin();
    for (GameObject* marker : {c->ballImageStart, c->ballImageEnd, c->ballDim}) EXPECT_EQ(spriteOf(marker), tennis);
    // 0 and 16 lie just outside the valid range of 1 to 15, and -3 is negative. Each must leave
    // the tennis ball from skin 5 on all three markers.
    for (int notASkin : {0, 16, -3}) {
        AppInitInfo::skin = notASkin;
        c->ChangeBallSkin();
        for (GameObject* marker : {c->ballImageStart, c->ballImageEnd, c->ballDim})
            EXPECT_EQ(spriteOf(marker), tennis) << "skin " << notASkin;
    }
}

}  // namespace
}  // namespace bv::test
