// The screen-fitting components on real cameras and renderers: the main
// camera's width on narrow phones, a perspective camera's field of view, the
// sorting layer defaults and the orbiting camera's single step.
#include <cmath>

#include "platform/engine/GameObject.h"
#include "platform/render/Camera.h"
#include "platform/render/Screen.h"
#include "platform/render/SpriteRenderer.h"
#include "screens/AdCamera.h"
#include "screens/AutoResize.h"
#include "screens/CameraScale.h"
#include "screens/SimpleTouchPad.h"
#include "screens/SortLayer.h"
#include "support/RuntimeFixture.h"

namespace bv::test {
namespace {

class ScreenFitting : public RuntimeFixture {
protected:
    void TearDown() override {
        Screen::SetLogicalSize(540, 960);
        RuntimeFixture::TearDown();
    }
};

TEST_F(ScreenFitting, AutoResizeWidensOnlyScreensNarrowerThanNineBySixteen) {
    struct Case {
        int w, h;
        float size;
    };
    const Case cases[] = {{1080, 2340, 5.4f * 2340 / 1080}, {1080, 1920, 9.6f}, {540, 960, 9.6f}, {1440, 1920, 9.6f},
                          {720, 1600, 5.4f * 1600 / 720}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        Screen::SetLogicalSize(c.w, c.h);
        GameObject* go = GameObject::Create("Main Camera", false);
        auto* cam = go->AddComponent<Camera>();
        cam->orthographicSize = 9.6f;
        go->AddComponent<AutoResize>()->expectedFieldWidth = 5.4f;
        go->SetActive(true);
        Step();
        EXPECT_FLOAT_EQ(cam->orthographicSize, c.size);
        const float halfWidth = cam->orthographicSize * Screen::aspect();
        if (Screen::aspect() < Screen::kReferenceAspect) {
            EXPECT_NEAR(halfWidth, 5.4f, 1e-4) << "the board width shows";
        }
        // A resized window is a new screen: fitted again from the scene value,
        // and back again when the window returns to its first shape.
        Screen::SetLogicalSize(c.w * 2, c.h);
        Step();
        EXPECT_FLOAT_EQ(cam->orthographicSize, 9.6f) << "twice as wide is wider than 9:16";
        Screen::SetLogicalSize(c.w, c.h);
        Step();
        EXPECT_FLOAT_EQ(cam->orthographicSize, c.size);
        GameObject::Destroy(go);
        Step();
    }
}

TEST_F(ScreenFitting, CameraScaleMultipliesTheFieldOfView) {
    struct Case {
        int w, h;
        double factor;
    };
    const Case cases[] = {
        {1080, 1920, 3413.0 / 1080},  // 3413.33 rounds down
        {1080, 2340, 4160.0 / 1080},
        {1920, 1080, 1.0},            // landscape 16:9 keeps its field of view
        {1280, 1003, 1504.0 / 1080},  // 1504.5: halves go to the even neighbour
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        EXPECT_DOUBLE_EQ(CameraScale::Factor(c.w, c.h), c.factor);
        Screen::SetLogicalSize(c.w, c.h);
        GameObject* go = GameObject::Create("Perspective", false);
        auto* cam = go->AddComponent<Camera>();
        cam->fieldOfView = 30.0f;
        go->AddComponent<CameraScale>();
        go->SetActive(true);
        Step(3);
        EXPECT_FLOAT_EQ(cam->fieldOfView, static_cast<float>(30.0 * c.factor)) << "once, at start";
        GameObject::Destroy(go);
        Step();
    }
}

TEST_F(ScreenFitting, SortLayerPutsARendererInItsLayerAndOrder) {
    // Nothing set in the scene: the own renderer goes to "Default", order 0.
    GameObject* own = GameObject::Create("Own", false);
    auto* r = own->AddComponent<SpriteRenderer>();
    r->SetSortingLayer(SortingLayer::Effects);
    r->orderInLayer = 7;
    auto* sl = own->AddComponent<SortLayer>();
    EXPECT_EQ(sl->nameSortLayer, "Default");
    EXPECT_EQ(sl->orderInLayer, 0);
    own->SetActive(true);
    Step();
    EXPECT_EQ(r->sortingLayer, static_cast<int>(SortingLayer::Default));
    EXPECT_EQ(r->orderInLayer, 0);

    // A named renderer elsewhere, a named layer and order.
    GameObject* other = GameObject::Create("Other");
    auto* target = other->AddComponent<SpriteRenderer>();
    GameObject* holder = GameObject::Create("Holder", false);
    auto* named = holder->AddComponent<SortLayer>();
    named->rendererSort = target;
    named->nameSortLayer = "Balls";
    named->orderInLayer = 4;
    holder->SetActive(true);
    Step();
    EXPECT_EQ(target->sortingLayer, static_cast<int>(SortingLayer::Balls));
    EXPECT_EQ(target->orderInLayer, 4);
}

TEST_F(ScreenFitting, AdCameraTurnsOneStepWhenThePadReadingChanges) {
    GameObject* target = GameObject::Create("Target");
    target->transform().SetPosition({0, 0, 0});
    GameObject* padObject = GameObject::Create("Pad");
    auto* pad = padObject->AddComponent<SimpleTouchPad>();
    pad->smoothing = 2.0f;  // the reading follows the drag at once, even a reversal
    GameObject* camObject = GameObject::Create("Orbit", false);
    camObject->transform().SetPosition({0, 0, -10});
    auto* orbit = camObject->AddComponent<AdCamera>();
    orbit->touchPad = pad;
    orbit->target = target;
    camObject->SetActive(true);
    Step();
    EXPECT_NEAR(camObject->transform().localEulerAngles().y, 0, 1e-4) << "looks at the target";

    struct Hold {
        Vector2 to;  // drag end from (0, 0), y up
        float yaw;   // total turn afterwards
    };
    // A steady reading turns nothing; each new one turns one step, by the sign of d.y.
    const Hold holds[] = {{{0, 50}, 5}, {{0, 50}, 5}, {{0, -50}, 0}, {{30, -40}, -5}};
    float yaw = 0;
    for (const Hold& h : holds) {
        pad->TouchUp(pad->pointerId);
        pad->TouchDown(0, {0, 0});
        pad->TouchDrag(0, h.to);
        Step(30);  // many physics steps with the pad held still
        yaw = camObject->transform().localEulerAngles().y;
        EXPECT_NEAR(yaw, h.yaw, 1e-3) << "to (" << h.to.x << ", " << h.to.y << ")";
    }
    // The turn is about the vertical axis through the target: the distance stays.
    const Vector3 p = camObject->transform().position();
    EXPECT_NEAR(std::sqrt(p.x * p.x + p.z * p.z), 10.0f, 1e-3);
    EXPECT_NEAR(p.y, 0, 1e-4);
}

TEST_F(ScreenFitting, TouchPadReportsTheFollowedDragOnly) {
    GameObject* go = GameObject::Create("Pad");
    auto* pad = go->AddComponent<SimpleTouchPad>();
    pad->smoothing = 0.25f;
    EXPECT_EQ(pad->GetDirection(), Vector2(0, 0));
    pad->TouchDown(0, {10, 10});
    pad->TouchDown(1, {500, 500});  // a second touch is not followed
    EXPECT_EQ(pad->pointerId, 0);
    EXPECT_EQ(pad->origin, Vector2(10, 10));
    pad->TouchDrag(1, {500, 900});
    EXPECT_EQ(pad->direction, Vector2(0, 0));
    pad->TouchDrag(0, {10, 110});
    EXPECT_EQ(pad->direction, Vector2(0, 1));
    EXPECT_NEAR(pad->GetDirection().y, 0.25f, 1e-6) << "eases by at most the smoothing";
    EXPECT_NEAR(pad->GetDirection().y, 0.5f, 1e-6);
    pad->TouchUp(0);
    EXPECT_FALSE(pad->touched);
    EXPECT_EQ(pad->direction, Vector2(0, 0));
}

}  // namespace
}  // namespace bv::test
