// The toolkit's tools for panels: nine-slice frames keep their border at any
// size, stacks lay children out around their content, labels never overrun.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/engine/Resources.h"
#include "platform/render/Display.h"
#include "platform/ui/Image.h"
#include "platform/ui/StackLayout.h"
#include "platform/ui/Text.h"
#include "platform/ui/UIFixture.h"

namespace bv::test {
namespace {

class PanelLayoutTest : public UIFixture {
protected:
    // Screen pixels from the box's left edge to the first pixel of the
    // frame's inner fill, along the box's middle row.
    static int BorderWidth(const FrameImage& frame, Vector2 centre, float halfWidth, Color fill) {
        const int y = static_cast<int>(centre.y);
        const int left = static_cast<int>(centre.x - halfWidth);
        for (int x = left; x < static_cast<int>(centre.x); ++x) {
            const Color c = frame.At(x, y);
            if (std::abs(c.r - fill.r) < 0.03f && std::abs(c.g - fill.g) < 0.03f && std::abs(c.b - fill.b) < 0.03f)
                return x - left;
        }
        return -1;
    }
};

TEST_F(PanelLayoutTest, ASlicedFrameKeepsItsBorderAtEverySizeAStretchedOneDoesNot) {
    UIRect* r = UIRect::Create("frame", root(), {0, 0}, {400, 300});
    auto* img = r->gameObject().AddComponent<Image>();
    img->sprite = Resources::LoadSprite("ui/panel");
    // The frame's own inner fill, read where no border reaches.
    img->type = ImageType::Simple;
    r->sizeDelta = {1000, 1000};
    const Color fill = Display::Capture().At(270, 480);
    struct Result {
        int narrow, wide;
    };
    auto measure = [&](ImageType type) {
        img->type = type;
        img->border = {64, 64, 64, 64};
        r->sizeDelta = {300, 300};
        const int narrow = BorderWidth(Display::Capture(), {270, 480}, 75, fill);
        r->sizeDelta = {1000, 300};
        const int wide = BorderWidth(Display::Capture(), {270, 480}, 250, fill);
        return Result{narrow, wide};
    };
    const Result sliced = measure(ImageType::Sliced);
    ASSERT_GT(sliced.narrow, 0);
    EXPECT_NEAR(sliced.wide, sliced.narrow, 1) << "the border stretched with the box";
    const Result stretched = measure(ImageType::Simple);
    EXPECT_GT(stretched.wide, stretched.narrow + 4) << "the plain image should stretch (test is blind)";
    // A box smaller than its two corners shrinks them evenly: the four corners
    // meet and the frame still covers its box, much as a plain image would.
    auto drawn = [] { return Display::Capture().Count([](Color c) { return (c.r + c.g + c.b) > 0.2f; }); };
    r->sizeDelta = {60, 60};
    img->type = ImageType::Simple;
    const int plain = drawn();
    img->type = ImageType::Sliced;
    EXPECT_GT(drawn(), plain * 0.85f);
    EXPECT_GT(plain, 600);
}

TEST_F(PanelLayoutTest, AColumnStacksItsShownChildrenAndFitsAroundThem) {
    UIRect* box = UIRect::Create("box", root(), {0, 0}, {600, 10});
    auto* stack = box->gameObject().AddComponent<StackLayout>();
    stack->padding = 50;
    stack->spacing = 20;
    UIRect* a = UIRect::Create("a", &box->transform(), {0, 0}, {300, 100});
    UIRect* b = UIRect::Create("b", &box->transform(), {0, 0}, {300, 200});
    UIRect* row = UIRect::Create("row", &box->transform(), {0, 0}, {0, 60});
    auto* across = row->gameObject().AddComponent<StackLayout>();
    across->axis = StackLayout::Axis::Row;
    across->spacing = 10;
    UIRect* left = UIRect::Create("left", &row->transform(), {0, 0}, {100, 60});
    UIRect* right = UIRect::Create("right", &row->transform(), {0, 0}, {140, 60});
    Step();
    // 50 + 100 + 20 + 200 + 20 + 60 + 50.
    EXPECT_FLOAT_EQ(box->sizeDelta.y, 500);
    EXPECT_FLOAT_EQ(a->anchoredPosition().y, 250 - 50 - 50);
    EXPECT_FLOAT_EQ(b->anchoredPosition().y, 250 - 50 - 100 - 20 - 100);
    EXPECT_FLOAT_EQ(row->anchoredPosition().y, -250 + 50 + 30);
    // The row is as wide as its children and centred: 100 + 10 + 140.
    EXPECT_FLOAT_EQ(row->sizeDelta.x, 250);
    EXPECT_FLOAT_EQ(left->anchoredPosition().x, -125 + 50);
    EXPECT_FLOAT_EQ(right->anchoredPosition().x, 125 - 70);
    // Hidden children leave no gap: the row's other child centres, the box closes up.
    b->gameObject().SetActive(false);
    left->gameObject().SetActive(false);
    Step();
    EXPECT_FLOAT_EQ(box->sizeDelta.y, 50 + 100 + 20 + 60 + 50);
    EXPECT_FLOAT_EQ(right->anchoredPosition().x, 0);
    EXPECT_FLOAT_EQ(row->anchoredPosition().y, -140 + 50 + 30);
}

TEST_F(PanelLayoutTest, ALabelTooLongForItsButtonShrinksInsideIt) {
    UIRect* r = UIRect::Create("label", root(), {0, 0}, {300, 100});
    auto* t = r->gameObject().AddComponent<Text>();
    t->text = "Play - Stage 17";
    t->fontSize = 60;
    // The box spans screen x 195..345 (300 reference pixels at half scale).
    auto litOutside = [](const FrameImage& f) {
        int n = 0;
        for (int y = 440; y < 520; ++y)
            for (int x = 0; x < f.width; ++x)
                if ((x < 194 || x > 346) && f.At(x, y).r > 0.5f) ++n;
        return n;
    };
    t->shrinkToFit = false;
    EXPECT_GT(litOutside(Display::Capture()), 0) << "the label should overrun when not shrunk (test is blind)";
    t->shrinkToFit = true;
    const FrameImage fitted = Display::Capture();
    EXPECT_EQ(litOutside(fitted), 0) << "the label overruns its button";
    EXPECT_GT(fitted.Count([](Color c) { return c.r > 0.5f; }), 200) << "and it still shows";
}

}  // namespace
}  // namespace bv::test
