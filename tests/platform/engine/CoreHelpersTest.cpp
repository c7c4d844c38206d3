// Events, random, vector helpers, transforms and resources.
#include <array>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "platform/engine/Event.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Math.h"
#include "platform/engine/Random.h"
#include "platform/engine/Resources.h"
#include "platform/engine/Runtime.h"
#include "support/RuntimeFixture.h"

namespace bv::test {
namespace {

TEST(EventTest, SubscribingTwiceCallsTwiceAndRemovalDuringRaiseTakesEffectAtOnce) {
    Event<int> e;
    int sum = 0;
    e.Subscribe([&](int v) { sum += v; });
    e.Subscribe([&](int v) { sum += v; });
    e.Raise(2);
    EXPECT_EQ(sum, 4);

    Event<> chain;
    int calls = 0;
    // Declared ahead of both handlers because the first one captures it by reference, while its
    // value is known once the second has subscribed.
    Event<>::Token second = 0;
    chain.Subscribe([&] {
        ++calls;
        chain.Unsubscribe(second);
        chain.Subscribe([&] { calls += 100; });  // joins from the next raise
    });
    second = chain.Subscribe([&] { calls += 10; });
    chain.Raise();
    EXPECT_EQ(calls, 1);
    chain.Raise();
    // The second raise adds 1 from the first handler and 100 from the one that joined during the
    // first raise. Unsubscribing the same token again does nothing, and the handler that joins now
    // waits its turn.
    EXPECT_EQ(calls, 1 + 1 + 100);

    int owned = 0;
    Event<> byOwner;
    // The address of owned serves purely as a key; UnsubscribeAll drops both handlers stored under
    // it.
    byOwner.Subscribe([&] { ++owned; }, &owned);
    byOwner.Subscribe([&] { ++owned; }, &owned);
    byOwner.UnsubscribeAll(&owned);
    byOwner.Raise();
    EXPECT_EQ(owned, 0);
}

// A handler too big for std::function's own room, counting its copies.
struct CountedHandler {
    int* copies;
    int* calls;
    std::array<char, 64> bulk{};
    CountedHandler(int* c, int* k) : copies(c), calls(k) {}
    CountedHandler(const CountedHandler& o) : copies(o.copies), calls(o.calls), bulk(o.bulk) { ++*copies; }
    // Moves are not counted, so an event may move handlers about without failing the test.
    CountedHandler(CountedHandler&&) = default;
    void operator()() const { ++*calls; }
};

TEST(EventTest, RaisingCallsHandlersInPlaceAndOnesThatLeaveMidRaiseStayWhole) {
    Event<> e;
    int copies = 0, calls = 0;
    e.Subscribe(CountedHandler(&copies, &calls));
    // Subscribing may copy the handler, so the count is taken here and just the raises are
    // measured.
    const int afterSubscribe = copies;
    for (int i = 0; i < 5; ++i) e.Raise();
    EXPECT_EQ(calls, 5);
    EXPECT_EQ(copies, afterSubscribe) << "a raise copies no handler (each copy is a heap allocation)";

    // A handler that leaves, subscribes others and still reads its captures.
    Event<> self;
    std::string seen;
    Event<>::Token token = 0;
    const std::string word(40, 'w');  // past the short-string room: the capture lives on the heap
    token = self.Subscribe([&, word] {
        self.Unsubscribe(token);
        // Fifty new handlers are enough to make a growing list move its storage while this one is
        // still running. Reading word afterwards shows that the handler and its captured string
        // outlived both that and its own removal.
        for (int i = 0; i < 50; ++i) self.Subscribe([&] { seen += '+'; });
        seen += word;
    });
    self.Raise();
    EXPECT_EQ(seen, word);
    // The handler that left is gone and the fifty have joined, though none ran in that raise. The
    // next one adds one plus sign each, 40 + 50 = 90 characters.
    EXPECT_EQ(self.SubscriberCount(), 50);
    self.Raise();
    EXPECT_EQ(seen.size(), word.size() + 50);

    // A raise nested in a handler sees those who joined in the outer one.
    Event<> nest;
    int inner = 0;
    bool once = true;
    nest.Subscribe([&] {
        // The nested raise calls this handler again; the flag stops it from recursing without end.
        if (!once) return;
        once = false;
        nest.Subscribe([&] { ++inner; });
        nest.Raise();
    });
    nest.Raise();
    // The newcomer runs in the nested raise but not again when the outer one carries on, or this
    // would be 2.
    EXPECT_EQ(inner, 1);
}

TEST(RandomTest, SeededDrawsRepeatAndRangesKeepTheirBounds) {
    Random::Seed(42);
    std::vector<int> first;
    for (int i = 0; i < 50; ++i) first.push_back(Random::Range(0, 9));
    Random::Seed(42);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(Random::Range(0, 9), first[static_cast<size_t>(i)]);

    // Collecting the values shows that the lower end and the whole range are reached, which the
    // bounds checks alone would not.
    std::set<int> seen;
    for (int i = 0; i < 2000; ++i) {
        int v = Random::Range(3, 6);
        ASSERT_GE(v, 3);
        ASSERT_LT(v, 6) << "integer ranges exclude the upper end";
        seen.insert(v);
        float f = Random::Range(-1.0f, 1.0f);
        ASSERT_GE(f, -1.0f);
        ASSERT_LE(f, 1.0f);
    }
    EXPECT_EQ(seen, (std::set<int>{3, 4, 5}));
    // An empty range gives back its lower end, even though the upper end is normally excluded.
    EXPECT_EQ(Random::Range(5, 5), 5);
    EXPECT_EQ(Random::Range(2.5f, 2.5f), 2.5f);
}

TEST(MathTest, VectorHelpersBehaveAsTheGameExpects) {
    // A zero vector has no length to divide by and must come back as zero.
    EXPECT_EQ(Vector2(0, 0).Normalized(), Vector2(0, 0));
    Vector2 n = Vector2(3, 4).Normalized();
    EXPECT_NEAR(n.x, 0.6f, 1e-6);
    EXPECT_NEAR(n.y, 0.8f, 1e-6);
    // The dot product with the normal is -1, so twice the normal is added: (1, -1) + (0, 2) = (1,
    // 1).
    EXPECT_EQ(Vector2::Reflect({1, -1}, {0, 1}), Vector2(1, 1));
    EXPECT_EQ(Vector2::MoveTowards({0, 0}, {10, 0}, 3), Vector2(3, 0));
    EXPECT_EQ(Vector2::MoveTowards({0, 0}, {1, 0}, 3), Vector2(1, 0)) << "never overshoots";
    struct Case { float in; int out; };
    // Halves go to the even neighbour: 2.5 gives 2 but 3.5 gives 4. Rounding halves up would fail
    // on 2.5 and 0.5.
    for (Case c : {Case{2.5f, 2}, {3.5f, 4}, {-2.5f, -2}, {2.4f, 2}, {2.6f, 3}, {0.5f, 0}, {1.5f, 2}})
        EXPECT_EQ(math::RoundToInt(c.in), c.out) << c.in;
}

class TransformTest : public RuntimeFixture {};

TEST_F(TransformTest, WorldPositionComposesThroughParentsAndSurvivesReparenting) {
    GameObject* root = GameObject::Create("root");
    GameObject* child = GameObject::Create("child", true, &root->transform());
    child->transform().SetLocalPosition({1, 2, 0});
    root->transform().SetPosition({10, 0, 0});
    EXPECT_EQ(child->transform().position().xy(), Vector2(11, 2));
    root->transform().SetLocalEulerAngles({0, 0, 90});
    Vector2 p = child->transform().position().xy();
    // A quarter turn takes the local (1, 2) to (-2, 1), and the root's (10, 0) is added after it.
    EXPECT_NEAR(p.x, 8, 1e-5);
    EXPECT_NEAR(p.y, 1, 1e-5);
    root->transform().SetLocalEulerAngles({0, 0, 0});
    root->transform().SetLocalScale({2, 2, 1});
    // The scale applies to the child's offset and not to the root's own position: 10 + 2 x 1 = 12
    // and 0 + 2 x 2 = 4.
    EXPECT_EQ(child->transform().position().xy(), Vector2(12, 4));

    GameObject* other = GameObject::Create("other");
    other->transform().SetPosition({-5, -5, 0});
    child->transform().SetParent(&other->transform());
    EXPECT_EQ(child->transform().position().xy(), Vector2(12, 4)) << "world position must stay";
    EXPECT_EQ(root->transform().childCount(), 0);
    EXPECT_EQ(other->transform().Find("child"), &child->transform());
}

class ResourcesTest : public RuntimeFixture {};

TEST_F(ResourcesTest, TextComesFromTheTextFolderAndPathsAreRefused) {
    std::filesystem::path dir = dataDir() / "levels";
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "mapdata1") << "1,2.3,4";
    Resources::SetTextDir(dir);
    EXPECT_EQ(Resources::LoadText("mapdata1").value_or(""), "1,2.3,4");
    LogCapture log;
    EXPECT_FALSE(Resources::LoadText("mapdata2").has_value());
    // This path leads back to the file written above, so it is the form of the name that gets it
    // refused, not a missing file.
    EXPECT_FALSE(Resources::LoadText("../levels/mapdata1").has_value());
    EXPECT_FALSE(Resources::LoadText("").has_value());
    EXPECT_EQ(log.LineCount(), 3);
    EXPECT_TRUE(log.Contains("mapdata2"));
}

TEST_F(ResourcesTest, TemplatesBuildInactiveOrActiveObjects) {
    int built = 0;
    Resources::RegisterTemplate("Prefabs/Thing", [&](Transform* parent) {
        ++built;
        // The builder makes its object inactive; Instantiate sets the final state, active unless
        // its last argument is false.
        return GameObject::Create("Thing", false, parent);
    });
    GameObject* holder = GameObject::Create("holder");
    GameObject* a = Resources::Instantiate("Prefabs/Thing", &holder->transform(), false);
    ASSERT_NE(a, nullptr);
    EXPECT_FALSE(a->activeSelf());
    EXPECT_EQ(a->transform().parent(), &holder->transform());
    GameObject* b = Resources::Instantiate("Prefabs/Thing");
    EXPECT_TRUE(b->activeInHierarchy());
    // The builder runs once per Instantiate, so a and b are separate objects.
    EXPECT_EQ(built, 2);
    LogCapture log;
    EXPECT_EQ(Resources::Instantiate("Prefabs/Missing"), nullptr);
    EXPECT_TRUE(log.Contains("Prefabs/Missing"));
}

}  // namespace
}  // namespace bv::test
