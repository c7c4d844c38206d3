/*
 * Renders filled images and checks which pixels light up. One test compares the number of lit
 * pixels with a count worked out from geometry; the others probe single points to pin down where a
 * fill starts and which way it grows. Each image sits at the canvas origin, so its centre is
 * screen pixel (270, 480), and screen y runs downwards.
 */
#include <cmath>

#include "platform/ui/Image.h"
#include "platform/ui/UIFixture.h"

namespace bv::test {
namespace {

class ImageFillTest : public UIFixture {};

// A 400 x 300 reference box is 200 x 150 screen pixels.
TEST_F(ImageFillTest, FilledImageDrawsItsShare) {
    struct Case { FillMethod method; float amount; };
    const Case cases[] = {
        {FillMethod::Horizontal, 0.25f}, {FillMethod::Horizontal, 0.7f}, {FillMethod::Horizontal, 1.0f},
        {FillMethod::Radial360, 0.125f}, {FillMethod::Radial360, 0.3f},  {FillMethod::Radial360, 0.5f},
        {FillMethod::Radial360, 0.8f},   {FillMethod::Radial360, 0.0f},
    };
    UIRect* r = UIRect::Create("bar", root(), {0, 0}, {400, 300});
    auto* img = r->gameObject().AddComponent<Image>();
    img->type = ImageType::Filled;
    constexpr float kFull = 200.0f * 150.0f;
    for (const Case& c : cases) {
        img->fillMethod = c.method;
        img->fillAmount = c.amount;
        const FrameImage frame = Display::Capture();
        const int lit = frame.Count(Lit);
        // A rectangle's radial share is not the angle's share, so count the
        // pixel centres whose clockwise angle from 12 o'clock is inside the sweep.
        int expected = 0;
        for (int y = 480 - 75; y < 480 + 75; ++y)
            for (int x = 270 - 100; x < 270 + 100; ++x) {
                if (c.method == FillMethod::Horizontal) {
                    // At 0.25 the fill ends at x = 220, which is 50 columns of 150 rows, or 7500
                    // pixels.
                    expected += (x + 0.5f) < 170 + 200 * c.amount;
                    continue;
                }
                // Taking x first and the upward offset second puts angle 0 at 12 o'clock and makes
                // it grow clockwise. The left half comes out negative, so 9 o'clock's -pi/2
                // becomes 3pi/2 below.
                float a = std::atan2(x + 0.5f - 270, 480 - (y + 0.5f));
                if (a < 0) a += 2 * kPi;
                expected += a < c.amount * 2 * kPi;
            }
        // The margin is 300 pixels, two columns of the box, to allow for edge pixels.
        EXPECT_NEAR(lit, expected, kFull * 0.01f) << static_cast<int>(c.method) << " " << c.amount;
    }
}

TEST_F(ImageFillTest, RadialSweepStartsAtTwelveAndRunsClockwise) {
    UIRect* r = UIRect::Create("clock", root(), {0, 0}, {400, 400});
    auto* img = r->gameObject().AddComponent<Image>();
    img->type = ImageType::Filled;
    img->fillMethod = FillMethod::Radial360;
    img->fillAmount = 0.25f;  // 12 to 3 o'clock: the top-right quarter
    const FrameImage f = Display::Capture();
    EXPECT_TRUE(Lit(f.At(270 + 50, 480 - 50)));
    EXPECT_FALSE(Lit(f.At(270 - 50, 480 - 50)));
    EXPECT_FALSE(Lit(f.At(270 + 50, 480 + 50)));
    EXPECT_FALSE(Lit(f.At(270 - 50, 480 + 50)));
}

TEST_F(ImageFillTest, HorizontalFillGrowsFromTheLeft) {
    UIRect* r = UIRect::Create("bar", root(), {0, 0}, {400, 100});
    auto* img = r->gameObject().AddComponent<Image>();
    img->type = ImageType::Filled;
    // The fill method is not set, so this also holds the default to a left-to-right fill.
    img->fillAmount = 0.5f;
    const FrameImage f = Display::Capture();
    EXPECT_TRUE(Lit(f.At(270 - 90, 480)));
    EXPECT_FALSE(Lit(f.At(270 + 10, 480)));
}

}  // namespace
}  // namespace bv::test
