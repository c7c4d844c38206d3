// Box2D's stopwatch is the runtime's own: it reads the clock only while the
// step profile is asked for, and the physics plays the same either way.
#include <cstring>
#include <vector>

#include <box2d/box2d.h>
#include <gtest/gtest.h>

#include "platform/physics/Box2DTimer.h"

namespace bv::test {
namespace {

// Restores the profile switch whatever a test did with it.
class Box2DTimerTest : public ::testing::Test {
protected:
    void SetUp() override { was_ = Box2DProfileOn(); }
    void TearDown() override { SetBox2DProfile(was_); }

private:
    bool was_ = false;
};

struct Played {
    std::vector<b2Vec2> places;
    std::vector<b2Vec2> speeds;
    float profiled = 0;  // every field of every step's profile, summed
};

// Fast bullets in a closed room with a few boxes: islands, contacts and
// times of impact every step, as in a volley.
Played Play(int steps) {
    b2World world({0, 0});
    b2BodyDef roomDef;
    b2Body* room = world.CreateBody(&roomDef);
    b2ChainShape walls;
    const b2Vec2 corners[4] = {{-5, -8}, {5, -8}, {5, 8}, {-5, 8}};
    walls.CreateLoop(corners, 4);
    room->CreateFixture(&walls, 0);
    for (int i = 0; i < 12; ++i) {
        b2PolygonShape box;
        box.SetAsBox(0.45f, 0.45f, {-3.3f + 1.1f * static_cast<float>(i % 6), 2.0f + 1.1f * static_cast<float>(i / 6)},
                     0);
        room->CreateFixture(&box, 0);
    }
    std::vector<b2Body*> balls;
    for (int i = 0; i < 60; ++i) {
        b2BodyDef def;
        def.type = b2_dynamicBody;
        def.bullet = true;
        def.position = {-4.0f + 0.13f * static_cast<float>(i), -7.0f};
        def.linearVelocity = {3.0f + 0.2f * static_cast<float>(i % 7), 25.0f};
        b2Body* ball = world.CreateBody(&def);
        b2CircleShape circle;
        circle.m_radius = 0.1f;
        b2FixtureDef fixture;
        fixture.shape = &circle;
        fixture.density = 1;
        fixture.restitution = 1;
        fixture.friction = 0;
        fixture.filter.groupIndex = -1;  // balls never meet balls
        ball->CreateFixture(&fixture);
        balls.push_back(ball);
    }
    Played run;
    for (int s = 0; s < steps; ++s) {
        world.Step(0.02f, 8, 3);
        const b2Profile& p = world.GetProfile();
        run.profiled += p.step + p.collide + p.solve + p.solveInit + p.solveVelocity + p.solvePosition +
                        p.broadphase + p.solveTOI;
    }
    for (b2Body* b : balls) {
        run.places.push_back(b->GetPosition());
        run.speeds.push_back(b->GetLinearVelocity());
    }
    return run;
}

bool SameBits(const std::vector<b2Vec2>& a, const std::vector<b2Vec2>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(b2Vec2)) == 0;
}

TEST_F(Box2DTimerTest, ProfileReadsTheClockOnlyWhenAskedAndPlayIsTheSame) {
    if (!Box2DTimerReplaced()) GTEST_SKIP() << "Box2D is linked in whole here; its own stopwatch runs";
    SetBox2DProfile(false);
    const Played off = Play(400);
    SetBox2DProfile(true);
    const Played on = Play(400);
    // Off: no clock read, every profile field 0. On: 400 steps of 60
    // bullets take more than the stopwatch's microsecond.
    EXPECT_EQ(off.profiled, 0.0f);
    EXPECT_GT(on.profiled, 0.0f);
    // The balls moved, and moved alike to the last bit.
    ASSERT_EQ(off.places.size(), 60u);
    EXPECT_NE(off.places[0].y, -7.0f);
    EXPECT_TRUE(SameBits(off.places, on.places));
    EXPECT_TRUE(SameBits(off.speeds, on.speeds));
}

TEST_F(Box2DTimerTest, ATimerStartedWhileOffReadsZeroAfterTurningOn) {
    if (!Box2DTimerReplaced()) GTEST_SKIP() << "Box2D is linked in whole here; its own stopwatch runs";
    SetBox2DProfile(false);
    const b2Timer started;
    SetBox2DProfile(true);
    EXPECT_EQ(started.GetMilliseconds(), 0.0f);
    b2Timer running;
    volatile double sink = 0;
    for (int i = 0; i < 2000000 && running.GetMilliseconds() <= 0.0f; ++i) sink = sink + 1.0;
    EXPECT_GT(running.GetMilliseconds(), 0.0f);
}

}  // namespace
}  // namespace bv::test
