/*
 * Builds the gallery scene on a headless display, steps the runtime once, and then inspects what
 * is enabled for drawing and which named widgets exist. World sprites, world texts and canvas
 * widgets are each reduced to a box in screen pixels, so that one pairwise check can cover the
 * frame's edges and the overlaps between all three kinds. The camera supplies the mapping for the
 * world items and the canvas supplies it for the widgets, which means both must exist before a box
 * is asked for. The tests differ in what they change before the build, such as the frame size or
 * the assets folder, because the scene reads these while it is being built.
 */
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Resources.h"
#include "platform/render/Camera.h"
#include "platform/render/Display.h"
#include "platform/render/RenderDevice.h"
#include "platform/render/Screen.h"
#include "platform/render/Sprite.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/render/TextRenderer.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "platform/ui/UIRect.h"
#include "scenes/GalleryScene.h"
#include "support/RuntimeFixture.h"

namespace bv::test {
namespace {

namespace fs = std::filesystem;

// A drawn item's box in logical pixels (y down).
struct Box {
    // Used only in failure messages, to say which item is at fault.
    std::string what;
    float x0, y0, x1, y1;
    // Two boxes overlap when their ranges cross on both axes by more than the slack. With x ranges
    // 0..10 and 9.6..20 the test 9.6 < 9.5 fails, so they count as clear; a second box starting at
    // 9.4 would overlap if the y ranges cross too.
    bool Overlaps(const Box& o) const {
        constexpr float kSlack = 0.5f;  // boxes that only touch are fine
        return x0 < o.x1 - kSlack && o.x0 < x1 - kSlack && y0 < o.y1 - kSlack && o.y0 < y1 - kSlack;
    }
    // The edges count as inside and there is no slack here, unlike in Overlaps.
    bool Contains(Vector2 p) const { return p.x >= x0 && p.x <= x1 && p.y >= y0 && p.y <= y1; }
};

class GalleryTest : public RuntimeFixture {
protected:
    void SetUp() override {
        RuntimeFixture::SetUp();
        // A fatal failure in SetUp makes the test framework skip the test body, so no test runs
        // without an open display.
        ASSERT_TRUE(Display::Open({.headless = true}));
    }
    void TearDown() override {
        Display::Close();
        // The logical size is set through a static call, so it is put back to 540 by 960 for
        // whichever test runs next in the process.
        Screen::SetLogicalSize(540, 960);
        RuntimeFixture::TearDown();
    }

    // Lists each PNG under the sprites folder in the form that a sprite's path() has: relative to
    // the folder, without extension, with forward slashes. A file sprites/bricks/red.png becomes
    // "bricks/red". The iterator throws if the folder does not exist, so call this only while the
    // real assets folder is set. The order of the result is unspecified.
    static std::vector<std::string> SpritePaths() {
        std::vector<std::string> paths;
        const fs::path dir = Resources::assetsDir() / "sprites";
        for (const auto& e : fs::recursive_directory_iterator(dir)) {
            if (!e.is_regular_file() || e.path().extension() != ".png") continue;
            // This works on the path text alone and does not follow links, so the result stays
            // below the folder being walked.
            fs::path rel = e.path().lexically_relative(dir);
            rel.replace_extension();
            paths.push_back(rel.generic_string());
        }
        return paths;
    }

    // Picks the renderers of one type out of the enabled ones. The cast also accepts classes
    // derived from T, and the returned pointers are not owned by the caller.
    template <class T>
    static std::vector<T*> Drawn() {
        std::vector<T*> out;
        for (Renderer2D* r : Renderer2D::Enabled())
            if (auto* t = dynamic_cast<T*>(r)) out.push_back(t);
        return out;
    }

    // The draw size is in world units, so half of it times the pixels per unit gives the half
    // extents on screen. At 2 pixels per unit, a sprite drawn 50 by 30 units gets half extents of
    // 50 by 30 pixels. Rotation is not taken into account.
    static Box SpriteBox(const SpriteRenderer& r) {
        const Camera& cam = *Camera::main();
        const Vector2 c = cam.WorldToScreenPoint(r.transform().position().xy());
        const Vector2 h = r.DrawSize() * cam.pixelsPerUnit() * 0.5f;
        // With y pointing down, subtracting the half height gives the top edge. The "?" keeps a
        // renderer without a sprite reportable instead of dereferencing null.
        return {r.sprite ? r.sprite->path() : "?", c.x - h.x, c.y - h.y, c.x + h.x, c.y + h.y};
    }
    // Glyph box of a world text: its measured width, its font height.
    static Box TextBox(const WorldText& t) {
        const Camera& cam = *Camera::main();
        const Vector2 c = cam.WorldToScreenPoint(t.transform().position().xy());
        // The same pixel size feeds both the measured width and the height, so the box matches the
        // size this camera gives the text. Measuring goes through the render device, so the
        // display must be open. The box is centred on the object's position.
        const int px = t.PixelSize(cam);
        const float w = Display::device()->MeasureText(t.text, px, t.style).x;
        return {t.gameObject().name() + " \"" + t.text + "\"", c.x - w * 0.5f, c.y - px * 0.5f, c.x + w * 0.5f,
                c.y + px * 0.5f};
    }
    // A missing widget is reported here and then yields an empty box at the origin. That box lies
    // within the frame and, with the slack, cannot overlap a box that is inside the frame, so one
    // missing object does not set off a string of other failures.
    static Box WidgetBox(std::string_view name) {
        GameObject* go = GameObject::Find(name);
        EXPECT_NE(go, nullptr) << name;
        if (!go) return {std::string(name), 0, 0, 0, 0};
        const UIRect* rect = go->GetComponent<UIRect>();
        const Canvas* canvas = rect->canvas();
        const UIBox b = rect->Box();
        // The centre goes through the canvas mapping, while the size only needs the scale factor,
        // since a size has no origin to shift.
        const Vector2 c = canvas->CanvasToScreen(b.centre);
        const Vector2 h = b.size * canvas->scaleFactor() * 0.5f;
        return {std::string(name), c.x - h.x, c.y - h.y, c.x + h.x, c.y + h.y};
    }
    // Every sprite, label, title and widget must sit in the frame and clear of
    // the others. Returns the label texts.
    static std::set<std::string> ExpectLaidOutInFrame() {
        std::vector<Box> boxes;
        for (SpriteRenderer* r : Drawn<SpriteRenderer>()) boxes.push_back(SpriteBox(*r));
        std::set<std::string> labels;
        for (WorldText* t : Drawn<WorldText>()) {
            const std::string& name = t->gameObject().name();
            if (name == "Number" || name == "NumberShade") continue;  // drawn on their bricks on purpose
            // Titles and other texts are boxed like the labels, but only the labels are returned.
            if (name == "Label") labels.insert(t->text);
            boxes.push_back(TextBox(*t));
        }
        // One object stands for each widget here. The fill parts, such as GalleryFillBar and
        // GalleryRadial, are not listed; their state is checked in the widget test.
        for (const char* w : {"GalleryButtonOn", "GalleryButtonOff", "GalleryFillTrack", "GalleryRadialBack",
                              "GalleryText", "GalleryPanel"})
            boxes.push_back(WidgetBox(w));
        // The slider's handle lies on its track by design: the two count as one.
        const Box track = WidgetBox("GallerySlider"), handle = WidgetBox("GallerySliderHandle");
        // The smallest box around both parts: a track at x 100..300 with a handle at 90..120 gives
        // 90..300, so a handle that sticks out is still held to the frame and kept clear of the
        // other items.
        boxes.push_back({"GallerySlider", std::min(track.x0, handle.x0), std::min(track.y0, handle.y0),
                         std::max(track.x1, handle.x1), std::max(track.y1, handle.y1)});
        const float width = static_cast<float>(Screen::width()), height = static_cast<float>(Screen::height());
        for (size_t i = 0; i < boxes.size(); ++i) {
            const Box& a = boxes[i];
            EXPECT_TRUE(a.x0 >= 0 && a.y0 >= 0 && a.x1 <= width && a.y1 <= height)
                << a.what << " leaves the frame: " << a.x0 << "," << a.y0 << " .. " << a.x1 << "," << a.y1;
            // Overlap is symmetric, so starting after i compares each pair once and no box with
            // itself.
            for (size_t j = i + 1; j < boxes.size(); ++j)
                EXPECT_FALSE(a.Overlaps(boxes[j])) << a.what << " overlaps " << boxes[j].what;
        }
        return labels;
    }

    // Returns null both when the object is missing and when it lacks the component, so the tests
    // assert on the result before they read through it.
    template <class T>
    static T* Widget(std::string_view name) {
        GameObject* go = GameObject::Find(name);
        return go ? go->GetComponent<T>() : nullptr;
    }
};

TEST_F(GalleryTest, EverySpriteIsDrawnLabelledAndInsideTheFrameWithoutOverlaps) {
    // The capture has to exist before the scene is built, since the message it looks for would be
    // logged during the build.
    LogCapture log;
    BuildGalleryScene();
    Step();
    EXPECT_FALSE(log.Contains("GALLERY: the art set needs")) << log.Text();

    std::map<std::string, std::set<int>> framesOf;  // sprite path -> strip frames shown
    for (SpriteRenderer* r : Drawn<SpriteRenderer>()) {
        // This is fatal because the next line reads through the sprite.
        ASSERT_NE(r->sprite, nullptr) << r->gameObject().name();
        framesOf[r->sprite->path()].insert(r->frame);
    }
    const std::vector<std::string> paths = SpritePaths();
    // Guards the loop below, which would pass without checking anything if the folder listing came
    // back empty.
    ASSERT_GT(paths.size(), 100u);
    for (const std::string& p : paths) EXPECT_TRUE(framesOf.count(p)) << p << " has no renderer";
    // Indexing adds an empty set when the path was never drawn, so a missing strip shows up as a
    // mismatch. All eight frames must be on the sheet, each at least once.
    EXPECT_EQ(framesOf["effects/break_burst"], (std::set<int>{0, 1, 2, 3, 4, 5, 6, 7}));

    const std::set<std::string> labels = ExpectLaidOutInFrame();
    // Labels name the sprites (under their folder's title).
    for (const char* name : {"red", "Billiard Ball", "bottom_left", "danger_line", "page9", "Slider 0.3"})
        EXPECT_TRUE(labels.count(name)) << "no label \"" << name << "\"";

    // A good share of the frame shows art, not the navy it is cleared to (the
    // labels alone cover a few per cent).
    const FrameImage frame = Display::Capture();
    ASSERT_FALSE(frame.empty());
    const Color navy = Camera::main()->backgroundColor;
    // The three channel differences are added up before the comparison. A pixel off by 0.01 in
    // each channel sums to 0.03 and still counts as background, while one off by 0.03 in each sums
    // to 0.09 and counts as drawn.
    const int drawn = frame.Count([&](Color c) {
        return std::fabs(c.r - navy.r) + std::fabs(c.g - navy.g) + std::fabs(c.b - navy.b) > 0.06f;
    });
    // In a 540 by 960 frame this asks for more than 64800 of the 518400 pixels.
    EXPECT_GT(drawn, frame.width * frame.height / 8) << drawn << " of " << frame.width * frame.height;
}

TEST_F(GalleryTest, ATallerFrameGetsTheSameSheetAtTwiceTheDensity) {
    // Opens the display again over the one from SetUp, before the build, so that the scene is laid
    // out for this size.
    ASSERT_TRUE(Display::Open({.headless = true, .width = 1080, .height = 1920}));
    LogCapture log;
    BuildGalleryScene();
    Step();
    EXPECT_FALSE(log.Contains("GALLERY: the art set needs")) << log.Text();
    // 1080 by 1920 is 540 by 960 doubled on both axes, so the sheet keeps its proportions and only
    // the density changes.
    EXPECT_NEAR(Camera::main()->pixelsPerUnit(), 2.0f, 1e-4f);
    // The layout check runs inside this call; the non-empty result also shows that there were
    // labels to check.
    EXPECT_FALSE(ExpectLaidOutInFrame().empty());
    const FrameImage frame = Display::Capture();
    EXPECT_EQ(frame.width, 1080);
    EXPECT_EQ(frame.height, 1920);
}

TEST_F(GalleryTest, BricksCarryTheirNumbersAndPlainBricksFollowTheColourRule) {
    BuildGalleryScene();
    Step();
    // value mod 8 picks the plain brick's colour.
    const std::vector<std::string> colours = {"red", "blue", "green", "purple",
                                              "orange", "pink", "lightYellow", "yellow"};
    std::vector<WorldText*> numbers;
    for (WorldText* t : Drawn<WorldText>())
        if (t->gameObject().name() == "Number") numbers.push_back(t);
    int bricks = 0;
    for (SpriteRenderer* r : Drawn<SpriteRenderer>()) {
        const std::string& path = r->sprite->path();
        if (!path.starts_with("bricks/")) continue;
        ++bricks;
        const Box box = SpriteBox(*r);
        // A number is matched to its brick by position: its centre must fall inside the brick's
        // box. This relies on bricks not overlapping, which the layout test checks.
        const auto on = std::find_if(numbers.begin(), numbers.end(), [&](WorldText* t) {
            return box.Contains(Camera::main()->WorldToScreenPoint(t->transform().position().xy()));
        });
        ASSERT_NE(on, numbers.end()) << path << " has no number";
        // Text that does not start with a number makes stoi throw, which the test framework
        // reports as a failure.
        const int value = std::stoi((*on)->text);
        EXPECT_GT(value, 0) << path;
        // Dropping the seven characters of "bricks/" leaves the bare name. Names that are not in
        // the colour list skip the rule below but still need a positive number.
        const auto colour = std::find(colours.begin(), colours.end(), path.substr(7));
        if (colour != colours.end()) {
            // The position in the list is the expected remainder: a brick showing 10 has 10 % 8 =
            // 2 and must be green, and one showing 16 must be red.
            EXPECT_EQ(value % 8, colour - colours.begin()) << path;
        }
        // A triangle's number sits off centre, towards its right-angle corner.
        if (path.find("triangle") != std::string::npos) {
            const Vector2 at = Camera::main()->WorldToScreenPoint((*on)->transform().position().xy());
            const float cx = (box.x0 + box.x1) * 0.5f, cy = (box.y0 + box.y1) * 0.5f;
            // Both checks compare a position with a name, so they work in both directions: a
            // right-hand triangle fails if its number sits left of centre. Screen y grows
            // downwards, so a bottom corner means a larger y.
            EXPECT_EQ(at.x < cx, path.ends_with("_left")) << path;
            EXPECT_EQ(at.y > cy, path.find("bottom") != std::string::npos) << path;
        }
    }
    EXPECT_EQ(bricks, 24) << "8 plain, 8 colour-blind-safe, 4 triangles, 4 bombs";
}

TEST_F(GalleryTest, WidgetsShowTheirStatesAndTheCuesAreListed) {
    BuildGalleryScene();
    Step();
    ASSERT_NE(Widget<Button>("GalleryButtonOn"), nullptr);
    EXPECT_TRUE(Widget<Button>("GalleryButtonOn")->interactable);
    ASSERT_NE(Widget<Button>("GalleryButtonOff"), nullptr);
    EXPECT_FALSE(Widget<Button>("GalleryButtonOff")->interactable);
    // A disabled button must refuse the click as well as look disabled.
    EXPECT_FALSE(Widget<Button>("GalleryButtonOff")->Click());

    struct Fill {
        const char* name;
        FillMethod method;
        float amount;
    };
    for (const Fill& f : {Fill{"GalleryFillBar", FillMethod::Horizontal, 0.6f},
                          Fill{"GalleryRadial", FillMethod::Radial360, 0.35f},
                          Fill{"GallerySliderFill", FillMethod::Horizontal, 0.3f}}) {
        Image* img = Widget<Image>(f.name);
        ASSERT_NE(img, nullptr) << f.name;
        EXPECT_EQ(img->type, ImageType::Filled) << f.name;
        EXPECT_EQ(img->fillMethod, f.method) << f.name;
        EXPECT_FLOAT_EQ(img->fillAmount, f.amount) << f.name;
        EXPECT_NE(img->sprite, nullptr) << f.name;
    }
    ASSERT_NE(Widget<Slider>("GallerySlider"), nullptr);
    EXPECT_FLOAT_EQ(Widget<Slider>("GallerySlider")->value(), 0.3f);
    // The handle sits at 30% of the track, left of its middle.
    EXPECT_LT(WidgetBox("GallerySliderHandle").x1, (WidgetBox("GallerySlider").x0 + WidgetBox("GallerySlider").x1) / 2);
    ASSERT_NE(Widget<Text>("GalleryText"), nullptr);
    EXPECT_FALSE(Widget<Text>("GalleryText")->text.empty());
    ASSERT_NE(Widget<Image>("GalleryPanel"), nullptr);
    // Relies on two loads of the same path comparing equal.
    EXPECT_EQ(Widget<Image>("GalleryPanel")->sprite, Resources::LoadSprite("ui/panel"));

    std::set<std::string> cues;
    for (WorldText* t : Drawn<WorldText>())
        if (t->gameObject().name() == "Cue") cues.insert(t->text);
    const std::set<std::string> expected = {
        "PlaySoundStart",       "PlaySoundTouchItem", "PlaySoundEndGameFail", "PlaySoundWarning",
        "PlaySoundButton",      "PlaySoundWin",       "PlaySoundTouchBottom", "PlaySoundBoom",
        "PlaySoundPlusBall",    "PlaySoundLazer",     "PlaySoundAddBall",     "PlaySoundRoket"};
    // Comparing whole sets catches a missing cue and an extra one alike, though a cue listed twice
    // would go unnoticed.
    EXPECT_EQ(cues, expected);
}

TEST_F(GalleryTest, WithoutAnAssetsFolderItSaysSoAndStillShowsTheWidgets) {
    TempDir empty;
    // The directory exists but has no sprites folder in it. It must be set before the build, and
    // the TempDir has to outlive the scene's use of it.
    Resources::SetAssetsDir(empty.path());
    LogCapture log;
    BuildGalleryScene();
    Step();
    EXPECT_TRUE(log.Contains("GALLERY: no sprites folder at")) << log.Text();
    EXPECT_TRUE(Drawn<SpriteRenderer>().empty());
    int missingCues = 0;
    bool notice = false;
    for (WorldText* t : Drawn<WorldText>()) {
        if (t->gameObject().name() == "Label" && t->text.ends_with("missing")) ++missingCues;
        if (t->gameObject().name() == "Header" && t->text.starts_with("no sprites under")) notice = true;
    }
    EXPECT_TRUE(notice);
    // One per cue: the same twelve that the widget test lists by name when the assets are there.
    EXPECT_EQ(missingCues, 12);
    EXPECT_NE(Widget<Button>("GalleryButtonOn"), nullptr);
    EXPECT_FALSE(Display::Capture().empty());
}

}  // namespace
}  // namespace bv::test
