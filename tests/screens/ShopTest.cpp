// The ball skin shop on the real play and home screens: what each item shows,
// what a press buys or selects, and what the save holds afterwards.
#include <algorithm>
#include <string>
#include <vector>

#include "actors/PoolerManager.h"
#include "board/PlayGameControll.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Resources.h"
#include "platform/engine/SceneManager.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "profile/AppInitInfo.h"
#include "scenes/SceneIndex.h"
#include "screens/BuyBallControll.h"
#include "screens/BuyBullBrickNum.h"
#include "screens/NoticeLine.h"
#include "screens/ScreensFixture.h"

namespace bv::test {
namespace {

// Drives the shop through button presses and compares the outcome with what the items draw, what
// the prefs hold and what AppInitInfo keeps in memory. A test usually stores a Profile first,
// opens the panel through OpenShop or the home screen, presses items by number and passes the
// expected result to ExpectItems and ExpectSaved. Buying takes two presses on the same item, one
// that asks and one that pays, while an owned skin is selected by a single press. The refresh flag
// and the balance are static, so some tests set them directly to imitate changes made elsewhere.
struct Profile {
    int bricks = 0;
    int skin = 1;
    // Skin numbers joined by commas, in the order they were acquired: buying 6 on top of "1,4,12"
    // gives "1,4,12,6".
    std::string owned = "1";
};

// The shop's price table, written out independently of the game code.
std::string PriceLabel(int skin) {
    if (skin <= 5) return "800";
    // The tests run in ascending order, so this one covers 6 to 9 only: skin 9 costs 900 and skin
    // 10 falls through to 1000.
    if (skin <= 9) return "900";
    return "1000";
}

class ShopTest : public ScreensFixture {
protected:
    void SetUp() override {
        ScreensFixture::SetUp();
        // The flag is static and outlives the screen's objects, so it is cleared on both sides of
        // a test to keep one test's request out of the next.
        BuyBullBrickNum::updateNum = false;
    }
    void TearDown() override {
        ScreensFixture::TearDown();
        BuyBullBrickNum::updateNum = false;
    }

    // Writes the prefs only and leaves AppInitInfo alone, so callers store the profile before they
    // open a screen.
    static void Store(const Profile& p) {
        PlayerPrefs& prefs = PlayerPrefs::Instance();
        prefs.SetInt("brick_number", p.bricks);
        prefs.SetInt("ball_skin", p.skin);
        prefs.SetString("have_ball_skin", p.owned);
    }

    // Play screen on level 1 with the profile stored, shop open.
    PlayGameControll* OpenShop(const Profile& p) {
        Store(p);
        PlayGameControll* c = OpenPlay(1);
        EXPECT_NE(c, nullptr);
        Press("ButtonShop");
        EXPECT_TRUE(Active("buyBall"));
        return c;
    }

    static Text* Label(int skin) {
        GameObject* item = GameObject::Find("BuyBall" + std::to_string(skin));
        if (!item) return nullptr;
        Transform* t = item->transform().Find("Text");
        return t ? t->gameObject().GetComponent<Text>() : nullptr;
    }
    static std::string LabelOf(int skin) {
        Text* t = Label(skin);
        return t ? t->text : "<none>";
    }
    static const Sprite* BackgroundOf(int skin) {
        GameObject* item = GameObject::Find("BuyBall" + std::to_string(skin));
        Image* img = item ? item->GetComponent<Image>() : nullptr;
        return img ? img->sprite : nullptr;
    }

    // Every item shows in use / owned / for sale as the profile says.
    static void ExpectItems(int inUse, const std::vector<int>& owned) {
        for (int s = 1; s <= 15; ++s) {
            SCOPED_TRACE("item " + std::to_string(s));
            const bool have = std::find(owned.begin(), owned.end(), s) != owned.end();
            // The skin in use is normally in the owned list too, so this case has to come before
            // the owned one. With skin 4 in use and 1, 4, 12 owned, item 4 shows USING, 1 and 12
            // show USE, and the other twelve show prices.
            if (s == inUse) {
                EXPECT_EQ(LabelOf(s), "USING");
                EXPECT_EQ(BackgroundOf(s), Resources::LoadSprite("Skin/using_bg"));
            } else if (have) {
                EXPECT_EQ(LabelOf(s), "USE");
                EXPECT_EQ(BackgroundOf(s), Resources::LoadSprite("Skin/have_ball_bg"));
            } else {
                EXPECT_EQ(LabelOf(s), PriceLabel(s));
                EXPECT_EQ(BackgroundOf(s), Resources::LoadSprite("Skin/buy_ball_bg"));
            }
        }
    }

    // Checks the bricks and the skin both in the prefs and in memory, so a change that reaches
    // only one of them fails. The owned list is compared as stored text, which makes its order
    // count.
    static void ExpectSaved(int bricks, int skin, const std::string& owned) {
        PlayerPrefs& prefs = PlayerPrefs::Instance();
        EXPECT_EQ(prefs.GetInt("brick_number"), bricks);
        EXPECT_EQ(prefs.GetInt("ball_skin"), skin);
        EXPECT_EQ(prefs.GetString("have_ball_skin"), owned);
        EXPECT_EQ(AppInitInfo::bricks, bricks);
        EXPECT_EQ(AppInitInfo::skin, skin);
    }

    static std::string BrickCounter() { return TextOf("shopBrickNum"); }
    // A purchase: the press that asks, then the one that buys.
    void Buy(int skin) {
        // Each press runs one frame, so the question is still open when the second press arrives.
        // This suits only a skin that is for sale and affordable.
        Press("BuyBall" + std::to_string(skin));
        Press("BuyBall" + std::to_string(skin));
    }
};

TEST_F(ShopTest, ItemsShowTheirStateForTheProfile) {
    // With a balance of 0 the unowned items still show their prices; being out of reach does not
    // change the label.
    OpenShop({0, 4, "1,4,12"});
    ExpectItems(4, {1, 4, 12});
    EXPECT_EQ(BrickCounter(), "0");
}

TEST_F(ShopTest, FreshInstallShowsSkinOneInUseAndPricesForTheRest) {
    // No profile is stored here, so the state shown comes from the defaults.
    PlayGameControll* c = OpenPlay(1);
    ASSERT_NE(c, nullptr);
    Press("ButtonShop");
    ExpectItems(1, {1});
}

// One press scenario; bricksAfter is the balance less the price when bought (950 - 900 = 50) and
// the unchanged balance otherwise.
struct PurchaseCase {
    int bricks;
    int item;
    bool bought;
    int bricksAfter;
};

TEST_F(ShopTest, PressingAnItemForSaleBuysItWhenTheBalanceAllows) {
    const PurchaseCase cases[] = {
        {950, 6, true, 50},     // 900
        {1000, 13, true, 0},    // 1000, exactly the balance
        {800, 2, true, 0},      // 800
        {850, 6, false, 850},   // short by 50
        {999, 15, false, 999},  // short by 1
    };
    for (const PurchaseCase& k : cases) {
        SCOPED_TRACE("bricks " + std::to_string(k.bricks) + ", item " + std::to_string(k.item));
        // The framework calls SetUp once per test, not once per case. Tearing down first and then
        // setting up gives each case fresh screens and leaves the last one for the framework to
        // tear down.
        TearDown();
        SetUp();
        OpenShop({k.bricks, 4, "1,4,12"});
        // Cleared after the shop has opened, so a true value below can only come from the press.
        AppInitInfo::updateButton = false;
        Press("BuyBall" + std::to_string(k.item));
        // Even a press that buys nothing asks every counter and item to redraw.
        EXPECT_TRUE(AppInitInfo::updateButton);
        if (k.bought) {
            // The first press only asks; bricks go on the second.
            ExpectSaved(k.bricks, 4, "1,4,12");
            EXPECT_EQ(LabelOf(k.item), "BUY?");
            EXPECT_EQ(NoticeLine::Current(),
                      "Press again to buy this ball for " + std::to_string(BuyBallControll::Price(k.item)) + " bricks");
            Press("BuyBall" + std::to_string(k.item));
        } else {
            EXPECT_EQ(NoticeLine::Current(),
                      "Need " + std::to_string(BuyBallControll::Price(k.item) - k.bricks) + " more bricks for this ball");
        }
        if (k.bought) {
            // The bought skin is added at the end of the owned list and is put in use at once,
            // without a further press.
            ExpectSaved(k.bricksAfter, k.item, "1,4,12," + std::to_string(k.item));
            ExpectItems(k.item, {1, 4, 12, k.item});
        } else {
            ExpectSaved(k.bricks, 4, "1,4,12");
            ExpectItems(4, {1, 4, 12});
        }
        // The counter gets one more frame to redraw after the purchase before its text is read.
        Step();
        EXPECT_EQ(BrickCounter(), std::to_string(k.bricksAfter));
    }
}

TEST_F(ShopTest, AnUnansweredQuestionLapsesAndAnotherPressCancelsIt) {
    OpenShop({2000, 4, "1,4,12"});
    Press("BuyBall6");
    EXPECT_EQ(LabelOf(6), "BUY?");
    // Runs 0.2 s past the limit so that frame rounding cannot leave the question open.
    StepSeconds(static_cast<float>(BuyBallControll::kConfirmSeconds) + 0.2f);
    EXPECT_EQ(LabelOf(6), "900") << "the question lapses back to the price";
    // After the lapse this press counts as a first one again: it asks, and the balance stays at
    // 2000.
    Press("BuyBall6");
    ExpectSaved(2000, 4, "1,4,12");
    // Pressing another item answers no: its own press asks in turn.
    Press("BuyBall7");
    EXPECT_EQ(LabelOf(6), "900");
    EXPECT_EQ(LabelOf(7), "BUY?");
    Press("BuyBall6");
    ExpectSaved(2000, 4, "1,4,12");
    // Closing the shop answers no too.
    Press("ButtonCloseShop");
    Press("ButtonShop");
    Press("BuyBall6");
    ExpectSaved(2000, 4, "1,4,12");
    Press("BuyBall6");
    // Only this second press in a row pays: 2000 - 900 = 1100.
    ExpectSaved(1100, 6, "1,4,12,6");
}

TEST_F(ShopTest, ASkinTheBalanceCannotReachLooksDimmedAndSaysWhatIsMissing) {
    // 850 lies between the two lowest prices, so skin 2 at 800 can be bought and skin 6 at 900
    // cannot.
    OpenShop({850, 4, "1,4,12"});
    auto tileColour = [](int skin) { return GameObject::Find("BuyBall" + std::to_string(skin))->GetComponent<Image>()->color; };
    EXPECT_EQ(tileColour(2), Color::White()) << "800: within reach";
    EXPECT_NE(tileColour(6), Color::White()) << "900: out of reach";
    EXPECT_NE(Label(6)->color, Label(2)->color) << "its price is drawn for the dimmed tile";
    Press("BuyBall6");
    EXPECT_EQ(NoticeLine::Current(), "Need 50 more bricks for this ball");
    ExpectSaved(850, 4, "1,4,12");
}

TEST_F(ShopTest, APurchasePutsTheSkinOnTheBallPoolAndTheMarkers) {
    PlayGameControll* c = OpenShop({950, 4, "1,4,12"});
    ASSERT_NE(c, nullptr);
    ASSERT_NE(PoolerManager::Instance, nullptr);
    const Sprite* volleyball = Resources::LoadSprite("Skin/Volleyball");
    // Without this, a sprite that failed to load could match a marker that has none, and the
    // checks below would pass on two nulls.
    ASSERT_NE(volleyball, nullptr);
    // Records the look of skin 4 before the purchase, so the later match shows that the sprite
    // really changed.
    EXPECT_EQ(PoolerManager::ballSprite, Resources::LoadSprite("Skin/Bowling Ball"));

    Buy(6);
    EXPECT_EQ(PoolerManager::ballSprite, volleyball);
    for (GameObject* marker : {c->ballImageStart, c->ballImageEnd, c->ballDim}) {
        ASSERT_NE(marker, nullptr);
        auto* renderer = marker->GetComponent<SpriteRenderer>();
        ASSERT_NE(renderer, nullptr) << marker->name();
        EXPECT_EQ(renderer->sprite, volleyball) << marker->name();
    }
}

TEST_F(ShopTest, AFailedPurchaseKeepsTheBallPool) {
    OpenShop({850, 4, "1,4,12"});
    ASSERT_NE(PoolerManager::Instance, nullptr);
    ObjectPooler* before = PoolerManager::Instance->ballPooler;
    // Three presses are more than the two a purchase needs, so this also shows that a refused
    // press opens no question for the next one to confirm.
    for (int i = 0; i < 3; ++i) Press("BuyBall6");
    EXPECT_EQ(PoolerManager::Instance->ballPooler, before);
    EXPECT_EQ(PoolerManager::ballSprite, Resources::LoadSprite("Skin/Bowling Ball"));
}

TEST_F(ShopTest, SelectingAnOwnedSkinChargesNothing) {
    // 500 is below the price of skin 12, so selecting it works only if ownership is looked at
    // before the balance.
    OpenShop({500, 4, "1,4,12"});
    Press("BuyBall12");
    ExpectSaved(500, 12, "1,4,12");
    ExpectItems(12, {1, 4, 12});
    EXPECT_EQ(PoolerManager::ballSprite, Resources::LoadSprite("Skin/Panda"));
    Press("BuyBall1");
    ExpectSaved(500, 1, "1,4,12");
    ExpectItems(1, {1, 4, 12});
}

TEST_F(ShopTest, PressingTheSkinInUseDoesNothing) {
    // The balance covers any price, so a lack of bricks cannot be the reason that nothing happens.
    OpenShop({5000, 4, "1,4,12"});
    AppInitInfo::updateButton = false;
    ObjectPooler* before = PoolerManager::Instance ? PoolerManager::Instance->ballPooler : nullptr;
    Press("BuyBall4");
    EXPECT_FALSE(AppInitInfo::updateButton);
    ExpectSaved(5000, 4, "1,4,12");
    ExpectItems(4, {1, 4, 12});
    if (PoolerManager::Instance) {
        EXPECT_EQ(PoolerManager::Instance->ballPooler, before);
    }
}

TEST_F(ShopTest, TheRefreshRequestClearsTwoSecondsAfterAPress) {
    OpenShop({0, 4, "1,4,12"});
    Press("BuyBall12");
    EXPECT_TRUE(AppInitInfo::updateButton);
    StepSeconds(1.5f);
    EXPECT_TRUE(AppInitInfo::updateButton);
    // Brings the total to about 2.2 s, just past the two seconds; the check at 1.5 s shows the
    // flag was not dropped early.
    StepSeconds(0.7f);
    EXPECT_FALSE(AppInitInfo::updateButton);
}

TEST_F(ShopTest, APurchaseSurvivesARestart) {
    OpenShop({950, 4, "1,4,12"});
    Buy(6);
    // Drops the values held in memory, so what InitInfo brings back comes from the prefs.
    AppInitInfo::ResetToProcessStart();
    AppInitInfo::InitInfo();
    EXPECT_EQ(AppInitInfo::bricks, 50);
    EXPECT_EQ(AppInitInfo::skin, 6);
    EXPECT_EQ(AppInitInfo::have_skin, (std::vector<int32_t>{1, 4, 12, 6}));
}

TEST_F(ShopTest, TheCloseButtonHidesThePanelAndTheBoardTakesTouchesAgain) {
    PlayGameControll* c = OpenShop({0, 1, "1"});
    ASSERT_NE(c, nullptr);
    // The open panel keeps the board from aiming.
    PointerDown({0, 2});
    Step();
    PointerDrag({1, 3});
    Step();
    PointerUp({1, 3});
    // Leaves a few frames for a shot to start, so the checks below do not pass merely because they
    // ran too early.
    Step(3);
    EXPECT_FALSE(c->shotBall);
    EXPECT_TRUE(c->endTurn);

    Press("ButtonCloseShop");
    EXPECT_FALSE(Active("buyBall"));
    // The same gesture fires once the panel is gone.
    PointerDown({0, 2});
    Step();
    PointerDrag({1, 3});
    Step();
    PointerUp({1, 3});
    // endTurn turns false once a volley is under way; the wait allows up to 30 frames because the
    // launch need not fall on the frame of the release.
    EXPECT_TRUE(StepUntil([c] { return !c->endTurn; }, 30));
}

TEST_F(ShopTest, TheBrickCounterShowsTheBalanceEachTimeThePanelOpens) {
    OpenShop({300, 1, "1"});
    EXPECT_EQ(BrickCounter(), "300");
    Press("ButtonCloseShop");
    // Changed in memory without raising the refresh flag, so the counter has to read the balance
    // when the panel opens.
    AppInitInfo::bricks = 1200;  // won meanwhile
    Press("ButtonShop");
    EXPECT_EQ(BrickCounter(), "1200");
    Buy(10);
    Step();
    // Skin 10 costs 1000, which leaves 200 of the 1200.
    EXPECT_EQ(BrickCounter(), "200");
}

TEST_F(ShopTest, TheHomeShopOpensBuysAndCloses) {
    Store({900, 1, "1"});
    OpenHome();
    ASSERT_FALSE(Active("homeBuyBall"));
    Press("ButtonHomeShop");
    ASSERT_TRUE(Active("homeBuyBall"));
    ExpectItems(1, {1});
    EXPECT_EQ(BrickCounter(), "900");

    Buy(7);
    ExpectSaved(0, 7, "1,7");
    ExpectItems(7, {1, 7});
    Step();
    EXPECT_EQ(BrickCounter(), "0");

    Press("ButtonCloseShop");
    EXPECT_FALSE(Active("homeBuyBall"));
}

// Another reader (the home brick counter) may clear the refresh flag before
// any item has run this frame; every item and counter still redraws, on both
// screens, open or closed at the time.
TEST_F(ShopTest, EveryRefreshRequestReachesEveryItemAndCounterWhoeverClearsIt) {
    for (bool home : {true, false}) {
        SCOPED_TRACE(home ? "home screen" : "play screen");
        Store({0, 1, "1"});
        if (home) {
            SceneManager::LoadScene(scenes::kHome);
            Step(2);
            // This branch loads the home scene directly instead of going through OpenHome, so the
            // stored profile is read into memory by hand before the shop opens.
            AppInitInfo::ResetToProcessStart();
            AppInitInfo::InitInfo();
            Press("ButtonHomeShop");
        } else {
            OpenPlay(1);
            Press("ButtonShop");
        }
        ExpectItems(1, {1});

        // Skins and bricks changed elsewhere; the flag is set and at once cleared.
        AppInitInfo::have_skin = {1, 9};
        AppInitInfo::skin = 9;
        AppInitInfo::bricks = 640;
        AppInitInfo::updateButton = true;
        // No frame runs between the two assignments, so anything that only polls the flag once a
        // frame would see false and miss the request.
        AppInitInfo::updateButton = false;
        Step();
        ExpectItems(9, {1, 9});
        EXPECT_EQ(BrickCounter(), "640");

        // A request made while the panel is closed is drawn when it opens again.
        Press("ButtonCloseShop");
        AppInitInfo::skin = 1;
        AppInitInfo::updateButton = true;
        AppInitInfo::updateButton = false;
        Step();
        Press(home ? "ButtonHomeShop" : "ButtonShop");
        // Skin 9 stays owned from the step before, so it goes from USING to USE and not back to
        // its price.
        ExpectItems(1, {1, 9});
        // Wipes the prefs so that the play screen pass starts from nothing but its own Store call.
        PlayerPrefs::Instance().DeleteAll();
    }
}

}  // namespace
}  // namespace bv::test
