// Object pools: lending order, growth, hiding everything, the ball skin.
#include "actors/ObjectPooler.h"
#include "actors/PoolerManager.h"
#include "board/PlayGameControll.h"
#include "platform/engine/Resources.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/SceneManager.h"
#include "profile/AppInitInfo.h"
#include "scenes/SceneIndex.h"
#include "support/PlaySceneFixture.h"

namespace bv::test {
namespace {

// Checks how pooled objects are lent and reused, first on a bare ObjectPooler and then through the
// PoolerManager of an opened play scene. An object counts as free while it is inactive: asking for
// one does not reserve it, activating it does, and hiding it gives it back. Level data and save
// values are set up before OpenPlay, so that the level starts from them.
class PoolsTest : public PlaySceneFixture {};

TEST_F(PoolsTest, ElevenRequestsLendTheFirstTenInOrderThenGrowByOne) {
    GameObject* holder = GameObject::Create("pool");
    auto* pool = holder->AddComponent<ObjectPooler>();
    pool->Initialize();
    ASSERT_EQ(pool->PooledObjects.size(), 10u);
    EXPECT_EQ(pool->PooledObjects[0]->name(), "pool PooledObject") << "no template: plain named objects";
    GameObject* again = pool->GetPooledObject();
    // Two requests in a row return the same object, so a caller has to activate what it gets
    // before asking again.
    EXPECT_EQ(pool->GetPooledObject(), again) << "not activated, so lent again";
    for (size_t i = 0; i < 10; ++i) {
        GameObject* go = pool->GetPooledObject();
        EXPECT_EQ(go, pool->PooledObjects[i]);
        EXPECT_FALSE(go->activeSelf()) << "handed out inactive";
        // Activating the object is what moves the next request on to the following slot.
        go->SetActive(true);
    }
    // All ten are active now, so the pool adds an eleventh at the end instead of returning null or
    // reusing one in play.
    GameObject* extra = pool->GetPooledObject();
    EXPECT_EQ(pool->PooledObjects.size(), 11u);
    EXPECT_EQ(extra, pool->PooledObjects[10]);
    EXPECT_TRUE(pool->CheckPoolerObjectActive());
    pool->DisableAllObject();
    EXPECT_FALSE(pool->CheckPoolerObjectActive());
    // Hiding everything makes slot 0 the first free object again; the added eleventh waits its
    // turn at the end.
    EXPECT_EQ(pool->GetPooledObject(), pool->PooledObjects[0]);
}

TEST_F(PoolsTest, TheManagerBuildsTwentyEightPoolsOnceAndASecondManagerDestroysItself) {
    UseShippedLevels();
    OpenPlay(1);
    PoolerManager* first = PoolerManager::Instance;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->gameObject().name(), "ObjectPooling");
    // 28 pools plus the ball pool the skin step built.
    EXPECT_EQ(first->transform().childCount(), 29);
    EXPECT_EQ(first->squarePooler->PooledObjects.size() >= 10, true);
    // Ten to start with, grown at the level's start to the balls it can give
    // (BoardLayoutTest checks how many).
    EXPECT_GE(first->ballPooler->PooledObjects.size(), 10u);
    EXPECT_EQ(first->effectTouchTgbrPooler->gameObject().name(), "effectTouchTgbtPooler");

    // Leaves the play scene and comes back, which gives a second manager the chance to appear. The
    // steps after each load let pending destruction finish before managers are counted.
    SceneManager::LoadScene(scenes::kHome);
    Step(2);
    SceneManager::LoadScene(scenes::kPlay);
    Step(2);
    EXPECT_EQ(PoolerManager::Instance, first);
    int managers = 0;
    for (auto& go : Runtime::Get().objects()) managers += go->GetComponent<PoolerManager>() ? 1 : 0;
    EXPECT_EQ(managers, 1);
}

TEST_F(PoolsTest, OffAllObjectHidesEveryPooledObject) {
    UseShippedLevels();
    OpenPlay(1);
    PoolerManager* m = PoolerManager::Instance;
    ASSERT_TRUE(m->squarePooler->CheckPoolerObjectActive()) << "level 1 places squares";
    m->OffAllObject();
    // Walks the manager's children rather than a list of pools, so a pool added later is covered
    // too. Each child must carry an ObjectPooler, as the result is used without a null check.
    for (Transform* child : m->transform().children())
        EXPECT_FALSE(child->gameObject().GetComponent<ObjectPooler>()->CheckPoolerObjectActive())
            << child->gameObject().name();
    EXPECT_EQ(m->squarePooler->GetPooledObject(), m->squarePooler->PooledObjects[0]);
}

TEST_F(PoolsTest, ASkinChangeBuildsANewBallPoolAndTheOldOneIsNeverLentAgain) {
    UseShippedLevels();
    OpenPlay(1);
    PoolerManager* m = PoolerManager::Instance;
    ObjectPooler* old = m->ballPooler;
    // The skin number is set first because ChangeBallSkin takes no argument and works from this
    // value.
    AppInitInfo::skin = 9;
    m->ChangeBallSkin();
    EXPECT_NE(m->ballPooler, old);
    EXPECT_EQ(PoolerManager::ballSprite, Resources::LoadSprite("Skin/basketball"));
    // 16 is the first number past the upper limit, so the pool built for skin 9 must stay in
    // place.
    AppInitInfo::skin = 16;
    ObjectPooler* current = m->ballPooler;
    m->ChangeBallSkin();
    EXPECT_EQ(m->ballPooler, current) << "a skin outside 1..15 changes nothing";
}

TEST_F(PoolsTest, RestartingALevelAfterWarmUpCreatesNoSceneObject) {
    WriteBallStarting("30");
    WriteLevel(1, Filled(9, 1, 3));
    PlayGameControll* c = OpenPlay(1);
    ASSERT_NE(c, nullptr);
    // This first restart is the warm-up: anything the pools still lack is created here, before the
    // count is taken.
    PoolerManager::Instance->OffAllObject();
    c->StartPlay();
    Step(2);
    const uint64_t before = Runtime::Get().objectsCreated();
    // Repeats exactly the same steps, so any rise in the count means a restart creates objects
    // instead of reusing hidden ones.
    PoolerManager::Instance->OffAllObject();
    c->StartPlay();
    Step(2);
    EXPECT_EQ(Runtime::Get().objectsCreated(), before);
}

}  // namespace
}  // namespace bv::test
