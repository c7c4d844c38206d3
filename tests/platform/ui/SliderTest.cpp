/*
 * Drives a slider by pointer and by a queued slider event, and checks its value, its fill image
 * and the notifications it raises. The handlers record values and press events in separate lists,
 * so a test can show that a press happened without changing the value.
 */
#include "platform/ui/Image.h"
#include "platform/ui/Slider.h"
#include "platform/ui/UIFixture.h"

namespace bv::test {
namespace {

class SliderTest : public UIFixture {
protected:
    void SetUp() override {
        UIFixture::SetUp();
        UIRect* r = UIRect::Create("slider", root(), {0, -600}, {800, 60});  // x from -400 to 400
        slider = r->gameObject().AddComponent<Slider>();
        UIRect* fill = UIRect::Create("fill", &r->transform(), {0, 0}, {800, 60});
        slider->fillImage = fill->gameObject().AddComponent<Image>();
        slider->fillImage->type = ImageType::Filled;
        slider->onValueChanged.Subscribe([this](float v) { values.push_back(v); });
        slider->onPointerDown.Subscribe([this] { calls.push_back("down"); });
        slider->onPointerUp.Subscribe([this] { calls.push_back("up"); });
    }
    Slider* slider = nullptr;
    std::vector<float> values;
};

TEST_F(SliderTest, DragAlongTheWidthSetsTheValueAndRaisesValueChanged) {
    Pointer(PointerPhase::Down, At(-400, -600));  // left edge
    // The bar runs from -400 to 400, so x = 0 gives 400 / 800 = 0.5, and the next drag to 200
    // gives 600 / 800 = 0.75.
    Pointer(PointerPhase::Drag, At(0, -590));
    Pointer(PointerPhase::Drag, At(200, -500));   // off the bar vertically: still follows
    Pointer(PointerPhase::Drag, At(900, -600));   // past the end: clamped
    Pointer(PointerPhase::Up, At(900, -600));
    ASSERT_EQ(values.size(), 3u);  // 0 at the left edge was no change
    EXPECT_NEAR(values[0], 0.5f, 1e-3f);
    EXPECT_NEAR(values[1], 0.75f, 1e-3f);
    EXPECT_FLOAT_EQ(values[2], 1.0f);
    EXPECT_FLOAT_EQ(slider->fillImage->fillAmount, 1.0f);
    EXPECT_EQ(calls, (std::vector<std::string>{"down", "up"}));
}

TEST_F(SliderTest, ScriptedSliderEventSetsTheActiveSlider) {
    // The event carries a value and no position, and it reaches the slider without naming it.
    InputEvent e;
    e.kind = InputEvent::Kind::Slider;
    e.value = 0.25f;
    Runtime::Get().QueueInput(e);
    Step();
    EXPECT_FLOAT_EQ(slider->value(), 0.25f);
    EXPECT_EQ(values, std::vector<float>{0.25f});
    // A value that is not a number is refused and leaves the last good one in place.
    slider->SetValue(std::nanf(""));
    EXPECT_FLOAT_EQ(slider->value(), 0.25f);
}

}  // namespace
}  // namespace bv::test
