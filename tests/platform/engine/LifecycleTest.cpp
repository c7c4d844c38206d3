// Hook order of behaviours: Awake, OnEnable, Start, Update, OnDisable, OnDestroy.
#include <string>
#include <vector>

#include "platform/engine/Behaviour.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Runtime.h"
#include "support/RuntimeFixture.h"

namespace bv::test {
namespace {

// One list shared by all recorders, so the order of hooks across different objects can be compared
// too.
std::vector<std::string> gLog;

class Recorder : public Behaviour {
public:
    explicit Recorder(std::string tag) : tag_(std::move(tag)) {}
    int updates = 0;

protected:
    void Awake() override { gLog.push_back(tag_ + ":Awake"); }
    void OnEnable() override { gLog.push_back(tag_ + ":OnEnable"); }
    void Start() override { gLog.push_back(tag_ + ":Start"); }
    // Only the first update is logged, which keeps the expected lists the same however many frames
    // a test steps. The counter goes on, for tests that need to know whether updates still arrive.
    void Update() override {
        if (updates++ == 0) gLog.push_back(tag_ + ":Update");
    }
    void OnDisable() override { gLog.push_back(tag_ + ":OnDisable"); }
    void OnDestroy() override { gLog.push_back(tag_ + ":OnDestroy"); }

private:
    std::string tag_;
};

class LifecycleTest : public RuntimeFixture {
protected:
    // The list outlives each test, so it is emptied here; otherwise hooks from an earlier test
    // would break the exact comparisons.
    void SetUp() override {
        RuntimeFixture::SetUp();
        gLog.clear();
    }
    using Log = std::vector<std::string>;
};

// Awake and OnEnable must be logged before any frame has run, so a caller can rely on them as soon
// as AddComponent returns. Start waits for the first frame.
TEST_F(LifecycleTest, ActiveObjectWakesAtOnceAndStartsBeforeItsFirstUpdate) {
    GameObject* go = GameObject::Create("a");
    go->AddComponent<Recorder>("a");
    EXPECT_EQ(gLog, (Log{"a:Awake", "a:OnEnable"}));
    Step(2);
    EXPECT_EQ(gLog, (Log{"a:Awake", "a:OnEnable", "a:Start", "a:Update"}));
}

TEST_F(LifecycleTest, ObjectCreatedInactiveRunsNoHookUntilActivated) {
    GameObject* go = GameObject::Create("pooled", false);
    auto* r = go->AddComponent<Recorder>("p");
    Step(3);
    EXPECT_TRUE(gLog.empty());
    EXPECT_EQ(r->updates, 0);
    go->SetActive(true);
    EXPECT_EQ(gLog, (Log{"p:Awake", "p:OnEnable"}));
    Step();
    EXPECT_EQ(gLog, (Log{"p:Awake", "p:OnEnable", "p:Start", "p:Update"}));
}

// The recorder has already logged its one Update before the list is cleared, so the lists below
// show only the enable hooks and the counter shows whether updates stopped and resumed. The
// child's own flag stays true while its parent is off, which is why it comes back without being
// activated itself.
TEST_F(LifecycleTest, DeactivatingAParentDisablesChildrenAndReactivationSkipsAwakeAndStart) {
    GameObject* parent = GameObject::Create("parent");
    GameObject* child = GameObject::Create("child", true, &parent->transform());
    auto* r = child->AddComponent<Recorder>("c");
    Step();
    gLog.clear();
    parent->SetActive(false);
    EXPECT_FALSE(child->activeInHierarchy());
    EXPECT_TRUE(child->activeSelf());
    EXPECT_EQ(gLog, (Log{"c:OnDisable"}));
    int updatesWhileOff = r->updates;
    Step(3);
    EXPECT_EQ(r->updates, updatesWhileOff);
    parent->SetActive(true);
    Step();
    EXPECT_EQ(gLog, (Log{"c:OnDisable", "c:OnEnable"}));
    EXPECT_GT(r->updates, updatesWhileOff);
}

// Activating the child only sets its own flag while the parent is off. Its first hooks run inside
// the parent's SetActive, before any frame.
TEST_F(LifecycleTest, ChildActivatedUnderInactiveParentWaitsForTheParent) {
    GameObject* parent = GameObject::Create("parent", false);
    GameObject* child = GameObject::Create("child", false, &parent->transform());
    child->AddComponent<Recorder>("c");
    child->SetActive(true);
    EXPECT_TRUE(gLog.empty());
    parent->SetActive(true);
    EXPECT_EQ(gLog, (Log{"c:Awake", "c:OnEnable"}));
}

// Creates one recorder from within a frame's update pass. The pointer is both the test's handle
// and the guard against creating another each frame.
class Spawner : public Behaviour {
public:
    GameObject* spawned = nullptr;

protected:
    void Update() override {
        if (spawned) return;
        spawned = GameObject::Create("late");
        spawned->AddComponent<Recorder>("late");
    }
};

// The new object wakes in the middle of the first step, but its Start and Update must wait for the
// second, even though the update pass that created it was still running.
TEST_F(LifecycleTest, ObjectCreatedDuringUpdateStartsActingNextFrame) {
    auto* s = GameObject::Create("spawner")->AddComponent<Spawner>();
    Step();
    ASSERT_NE(s->spawned, nullptr);
    EXPECT_EQ(gLog, (Log{"late:Awake", "late:OnEnable"}));
    Step();
    EXPECT_EQ(gLog, (Log{"late:Awake", "late:OnEnable", "late:Start", "late:Update"}));
}

// With frames of 1/60 s, 29 steps are about 0.483 s, short of the 0.5 s delay, and 31 are about
// 0.517 s. The child must finish both of its hooks before the parent begins, so a child's
// OnDestroy runs before its parent's.
TEST_F(LifecycleTest, DestroyRunsDisableThenDestroyAtTheEndOfTheFrameForTheWholeTree) {
    GameObject* parent = GameObject::Create("parent");
    parent->AddComponent<Recorder>("p");
    GameObject* child = GameObject::Create("child", true, &parent->transform());
    child->AddComponent<Recorder>("c");
    Step();
    gLog.clear();
    const int before = Runtime::Get().liveObjectCount();
    GameObject::Destroy(parent, 0.5f);
    Step(29);
    EXPECT_TRUE(gLog.empty()) << "destroyed too early";
    Step(2);
    EXPECT_EQ(Runtime::Get().liveObjectCount(), before - 2);
    EXPECT_EQ(gLog, (Log{"c:OnDisable", "c:OnDestroy", "p:OnDisable", "p:OnDestroy"}));
    // The lookup also covers inactive objects, so finding nothing means the child is gone and not
    // merely switched off.
    EXPECT_EQ(GameObject::FindIncludingInactive("child"), nullptr);
}

// Awake depends on the object being active, while OnEnable, Start and Update also need the
// component enabled. Enabling it later must continue with the missing hooks and not repeat Awake.
TEST_F(LifecycleTest, DisabledComponentGetsNoUpdateButStillWakes) {
    GameObject* go = GameObject::Create("a", false);
    auto* r = go->AddComponent<Recorder>("a");
    r->SetEnabled(false);
    go->SetActive(true);
    Step(2);
    EXPECT_EQ(gLog, (Log{"a:Awake"}));
    r->SetEnabled(true);
    Step();
    EXPECT_EQ(gLog, (Log{"a:Awake", "a:OnEnable", "a:Start", "a:Update"}));
}

}  // namespace
}  // namespace bv::test
