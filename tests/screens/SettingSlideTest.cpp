// The home settings panel slides in 500 to the left at 800 per second and is
// hidden only once it has slid back to where it started.
#include <cmath>

#include "platform/engine/GameObject.h"
#include "screens/PanelSettingMove.h"
#include "screens/ScreensFixture.h"

namespace bv::test {
namespace {

using SettingSlide = ScreensFixture;

TEST_F(SettingSlide, SlidesInAndOutAtItsSpeedAndHidesOnlyWhenBack) {
    OpenHome();
    GameObject* box = GameObject::FindIncludingInactive("panelSettingBox");
    ASSERT_NE(box, nullptr);
    const float rest = box->transform().localPosition().x;
    Press("ButtonSetting");
    ASSERT_TRUE(Active("panelSetting"));
    const float step = PanelSettingMove::kSpeed / 60.0f;
    EXPECT_NEAR(box->transform().localPosition().x, rest - step, 1e-3) << "one frame at 800 per second";

    Frames(60);  // more than the 0.625 s the slide takes
    EXPECT_EQ(box->transform().localPosition().x, rest - 500) << "ends exactly 500 to the left";
    EXPECT_EQ(box->transform().localPosition().y, 0);

    Press("ButtonCloseSetting");
    EXPECT_NEAR(box->transform().localPosition().x, rest - 500 + step, 1e-3);
    int frames = 1;
    while (Active("panelSetting") && frames < 120) {
        EXPECT_LT(box->transform().localPosition().x, rest) << "still short of its start, still shown";
        Frames(1);
        ++frames;
    }
    EXPECT_FALSE(Active("panelSetting"));
    EXPECT_EQ(box->transform().localPosition().x, rest);
    EXPECT_EQ(frames, static_cast<int>(std::ceil(500 / step))) << "hidden on the frame it got back";

    // Opened again, it slides in from the same place.
    Press("ButtonSetting");
    EXPECT_NEAR(box->transform().localPosition().x, rest - step, 1e-3);
}

}  // namespace
}  // namespace bv::test
