/*
 * Checks the mapping between world units and screen pixels, the choice of main camera and the
 * logical screen size. The camera tests move or disable the fixture's camera and read the result
 * through Camera, Input or the runtime's worldToScreen hook. The screen size is shared state that
 * outlives a test, so whoever changes it has to put it back.
 */
#include <cmath>

#include "platform/engine/Input.h"
#include "platform/engine/Log.h"
#include "platform/render/RenderFixture.h"

namespace bv::test {
namespace {

class CameraTest : public RenderFixture {};

TEST_F(CameraTest, WorldToScreenAndBackWithinHalfAPixel) {
    struct Case { Vector3 eye; float size; Vector2 world; };
    const Case cases[] = {
        {{0, 0, -10}, 8.0f, {0, 0}},       {{0, 0, -10}, 8.0f, {4.5f, -5.6f}},
        {{1.5f, -2, -10}, 5.0f, {-3.3f, 7.1f}}, {{0, 3, -10}, 11.3f, {0.123f, -4.8f}},
    };
    for (const Case& c : cases) {
        camera->transform().SetPosition(c.eye);
        camera->orthographicSize = c.size;
        const Vector2 screen = camera->WorldToScreenPoint(c.world);
        const Vector2 back = camera->ScreenToWorldPoint(screen);
        // Pixels per world unit are frame height over visible height: size 8 gives 960 / 16 = 60
        // and size 5 gives 96.
        const float ppu = 960.0f / (2 * c.size);
        EXPECT_LE(std::fabs(back.x - c.world.x) * ppu, 0.5f);
        EXPECT_LE(std::fabs(back.y - c.world.y) * ppu, 0.5f);
    }
    // The camera's own position is the frame's centre; up in the world is up on screen.
    camera->transform().SetPosition({0, 0, -10});
    camera->orthographicSize = 8.0f;
    EXPECT_EQ(camera->WorldToScreenPoint({0, 0}), (Vector2{270, 480}));
    EXPECT_EQ(camera->WorldToScreenPoint({1, 1}), (Vector2{330, 420}));
}

TEST_F(CameraTest, WorldUnitPointerEventsArriveInScreenPixels) {
    InputEvent e;
    e.phase = PointerPhase::Down;
    e.position = {-2.0f, 3.0f};
    e.inWorldUnits = true;
    Runtime::Get().QueueInput(e);
    Step();
    EXPECT_TRUE(Input::GetMouseButtonDown());
    // At 60 pixels per unit, -2 is 120 pixels left of centre and 3 is 180 above it; screen y grows
    // downwards.
    EXPECT_EQ(Input::mousePosition(), (Vector2{270 - 120, 480 - 180}));
}

TEST_F(CameraTest, FirstEnabledCameraIsMain) {
    Camera* second = GameObject::Create("Other")->AddComponent<Camera>();
    EXPECT_EQ(Camera::main(), camera);
    camera->gameObject().SetActive(false);
    EXPECT_EQ(Camera::main(), second);
    second->SetEnabled(false);
    EXPECT_EQ(Camera::main(), nullptr);
    EXPECT_FALSE(static_cast<bool>(Runtime::Get().worldToScreen));
}

TEST(ScreenTest, AspectFollowsTheLogicalSizeAndRefusesNonsense) {
    Screen::SetLogicalSize(1080, 2340);
    EXPECT_NEAR(Screen::aspect(), 1080.0f / 2340.0f, 1e-6f);
    {
        LogCapture log;
        Screen::SetLogicalSize(0, 100);
        EXPECT_TRUE(log.Contains("RENDER: refused screen size 0x100"));
    }
    EXPECT_EQ(Screen::width(), 1080);
    // A plain TEST has no fixture teardown, so the default size is restored by hand.
    Screen::SetLogicalSize(540, 960);
    EXPECT_FLOAT_EQ(Screen::aspect(), Screen::kReferenceAspect);
}

}  // namespace
}  // namespace bv::test
