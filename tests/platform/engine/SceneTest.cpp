// Scene changes, survivors and the single-instance rule.
#include "platform/engine/Behaviour.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/SceneManager.h"
#include "platform/engine/SingleInstance.h"
#include "support/RuntimeFixture.h"

namespace bv::test {
namespace {

// A single-instance object that records how its Awake went. Instance and the duplicate count are
// static, so they outlast the objects and carry over from test to test unless SetUp clears them.
class Keeper : public Behaviour {
public:
    static inline Keeper* Instance = nullptr;
    static inline int destroyedDuplicates = 0;
    bool kept = false;

protected:
    void Awake() override {
        kept = KeepFirstInstance(Instance, this);
        if (!kept) ++destroyedDuplicates;
    }
    // Passes this along with the slot because a destroyed duplicate runs this too, and the slot
    // must then still point to the first keeper.
    void OnDestroy() override { ReleaseInstance(Instance, this); }
};

class SceneTest : public RuntimeFixture {
protected:
    void SetUp() override {
        RuntimeFixture::SetUp();
        Keeper::Instance = nullptr;
        Keeper::destroyedDuplicates = 0;
        // Index 1 is left out and 7 is never registered. Each load of scene 0 builds a new keeper,
        // which is how the tests get a duplicate.
        SceneManager::Register(0, "launch", [] {
            GameObject::Create("launchThing");
            GameObject::Create("keeper")->AddComponent<Keeper>();
        });
        SceneManager::Register(2, "home", [] { GameObject::Create("homeThing"); });
    }
};

// Outlives the loader, which the scene change destroys.
bool gSeenAfterRequest = false;

// Asks for a scene change from inside a frame, then looks at once for an object of the old scene
// to show that the change has not happened yet.
class LoadOnUpdate : public Behaviour {
protected:
    void Update() override {
        SceneManager::LoadScene(2);
        gSeenAfterRequest = GameObject::Find("launchThing") != nullptr;
    }
};

int CountNamed(const char* name) {
    int n = 0;
    // Objects already marked destroyed can still be in the list, so they are left out of the
    // count.
    for (auto& go : Runtime::Get().objects()) n += go->name() == name && !go->isDestroyed();
    return n;
}

TEST_F(SceneTest, LoadFromAFrameSwitchesAtItsEndAndKeepsOnlySurvivors) {
    SceneManager::LoadScene(0);  // outside a frame: at once
    ASSERT_NE(GameObject::Find("launchThing"), nullptr);
    gSeenAfterRequest = false;
    // Created after scene 0 has loaded, so the loader belongs to the old scene and has to go with
    // it.
    GameObject::Create("loader")->AddComponent<LoadOnUpdate>();
    Step();
    EXPECT_TRUE(gSeenAfterRequest) << "the old scene must live until the frame ends";
    EXPECT_EQ(SceneManager::activeSceneIndex(), 2);
    EXPECT_EQ(GameObject::Find("launchThing"), nullptr);
    EXPECT_EQ(GameObject::Find("loader"), nullptr);
    EXPECT_NE(GameObject::Find("homeThing"), nullptr);
    EXPECT_NE(GameObject::Find("keeper"), nullptr) << "survivor destroyed by the scene change";
}

TEST_F(SceneTest, ALaterDuplicateOfASingleInstanceObjectDestroysItselfOnWaking) {
    SceneManager::LoadScene(0);
    Keeper* first = Keeper::Instance;
    ASSERT_NE(first, nullptr);
    // The first keeper has to survive this change, or the next load would bring a new first one
    // instead of a duplicate.
    SceneManager::LoadScene(2);
    SceneManager::LoadScene(0);  // brings a second keeper
    Step();
    EXPECT_EQ(Keeper::destroyedDuplicates, 1);
    EXPECT_EQ(Keeper::Instance, first);
    EXPECT_EQ(CountNamed("keeper"), 1);
    EXPECT_TRUE(first->kept);
}

TEST_F(SceneTest, BackgroundLoadCompletesOnALaterFrameAndWaitsForActivation) {
    SceneManager::LoadScene(0);
    auto op = SceneManager::LoadSceneAsync(2);
    op->allowSceneActivation = false;
    // Three frames are more than an unblocked load needs, as the second half shows, so here it is
    // the flag that holds the scene back.
    Step(3);
    EXPECT_FALSE(op->isDone());
    EXPECT_EQ(SceneManager::activeSceneIndex(), 0);
    op->allowSceneActivation = true;
    Step();
    EXPECT_TRUE(op->isDone());
    EXPECT_EQ(SceneManager::activeSceneIndex(), 2);

    auto quick = SceneManager::LoadSceneAsync(0);
    Step();
    EXPECT_FALSE(quick->isDone()) << "a background load is never done in the frame it was asked";
    Step();
    EXPECT_TRUE(quick->isDone());
}

TEST_F(SceneTest, UnknownBuildIndexIsLoggedAndIgnored) {
    SceneManager::LoadScene(0);
    // Capturing starts after the valid load, so the line found below comes from the bad index.
    LogCapture log;
    SceneManager::LoadScene(7);
    Step();
    EXPECT_EQ(SceneManager::activeSceneIndex(), 0);
    EXPECT_TRUE(log.Contains("build index 7"));
}

}  // namespace
}  // namespace bv::test
