#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <chrono>

#include "platform/engine/Log.h"
#include "platform/engine/Resources.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/RenderDevice.h"
#include "platform/render/RenderFixture.h"
#include "platform/render/Sprite.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/render/TextRenderer.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/UIRect.h"

namespace bv::test {
namespace {

// Pixels of the square [x0, x1) x [y0, y1) that differ between two frames.
int Differ(const FrameImage& a, const FrameImage& b, int x0, int y0, int x1, int y1, float by = 0.3f) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const Color p = a.At(x, y), q = b.At(x, y);
            n += std::fabs(p.r - q.r) + std::fabs(p.g - q.g) + std::fabs(p.b - q.b) > by;
        }
    return n;
}

class DrawTest : public RenderFixture {
protected:
    // Leaves the sprite unset, so the renderer fills the rectangle with the plain colour. Callers
    // adjust sprite, layer or scale through the returned pointer, and the GameObject holds the
    // component.
    SpriteRenderer* Quad(std::string_view name, Vector2 at, Vector2 size, Color color) {
        GameObject* go = GameObject::Create(name);
        go->transform().SetPosition(at);
        auto* r = go->AddComponent<SpriteRenderer>();
        r->size = size;
        r->color = color;
        return r;
    }
};

TEST_F(DrawTest, SpriteCoversItsWorldRectangleScaledAndSortedByLayer) {
    // 1 x 1 unit at the origin, scaled 2 x: a 120 x 120 pixel square at the centre.
    SpriteRenderer* red = Quad("red", {0, 0}, {1, 1}, {1, 0, 0, 1});
    red->transform().SetLocalScale({2, 2, 1});
    red->SetSortingLayer("Balls");
    SpriteRenderer* green = Quad("green", {0, 0}, {1, 1}, {0, 1, 0, 1});
    green->SetSortingLayer(SortingLayer::Board);  // earlier layer: hidden under red
    FrameImage img = Display::Capture();
    ASSERT_EQ(img.width, 540);
    // The margin allows one extra pixel row and column at the edges: 121 * 121 is 241 more than
    // 120 * 120, and 244 is accepted.
    EXPECT_NEAR(img.Count([](Color c) { return c.r > 0.5f; }), 120 * 120, 2 * 120 + 4);
    EXPECT_EQ(img.Count([](Color c) { return c.g > 0.5f; }), 0);
    // Order within the layer decides once the layers match; higher order on top.
    green->SetSortingLayer(SortingLayer::Balls);
    // Green covers x 240 to 300 and red 210 to 330, so the probe at 320 below can only hit red.
    green->orderInLayer = 1;
    img = Display::Capture();
    EXPECT_GT(img.At(270, 480).g, 0.9f);
    EXPECT_GT(img.At(270 + 50, 480).r, 0.9f);  // red still shows around the smaller green
}

TEST_F(DrawTest, AnUprightSpriteDrawsTheSameFromItsCopyAtItsSizeAndCopiesStayFew) {
    SpriteRenderer* ball = Quad("ball", {0, 0}, {1, 1}, Color::White());
    ball->sprite = Resources::LoadSprite("Skin/ball");
    ASSERT_NE(ball->sprite, nullptr);
    RenderDevice* device = Display::device();
    device->SetPrescaling(false);
    const FrameImage scaled = Display::Capture();
    const int copies = device->prescaledCopies();
    device->SetPrescaling(true);
    const FrameImage fromCopy = Display::Capture();
    EXPECT_EQ(device->prescaledCopies(), copies + 1);
    int lit = 0, differ = 0;
    for (int y = 420; y < 540; ++y)
        for (int x = 210; x < 330; ++x) {
            const Color a = scaled.At(x, y), b = fromCopy.At(x, y);
            lit += Lit(b);
            differ += std::fabs(a.r - b.r) + std::fabs(a.g - b.g) + std::fabs(a.b - b.b) > 0.3f;
        }
    EXPECT_GT(lit, 1500);
    EXPECT_EQ(differ, 0) << "the same picture";
    // A sprite animated through many sizes keeps a few copies and draws the rest scaled.
    for (int i = 0; i < 40; ++i) {
        ball->size = {0.5f + 0.02f * static_cast<float>(i), 0.5f + 0.02f * static_cast<float>(i)};
        EXPECT_GT(Display::Capture().Count(Lit), 100);
    }
    EXPECT_LE(device->prescaledCopies(), copies + 32);
    EXPECT_LE(device->prescaledBytes(), device->prescaledBudget());
}

TEST_F(DrawTest, AMirroredSpriteDrawsTheSameFromItsMirroredCopy) {
    // An arrow-like picture (not symmetric) drawn mirrored each way: its copy
    // is made mirrored once and drawn plainly.
    SpriteRenderer* r = Quad("mirrored", {0, 0}, {1.3f, 0.9f}, Color::White());
    r->sprite = Resources::LoadSprite("Skin/basketball");
    ASSERT_NE(r->sprite, nullptr);
    RenderDevice* device = Display::device();
    struct Case {
        const char* what;
        bool x, y;
    } cases[] = {{"left to right", true, false}, {"upside down", false, true}, {"both", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        r->flipX = c.x;
        r->flipY = c.y;
        device->SetPrescaling(false);
        const FrameImage scaled = Display::Capture();
        const int copies = device->prescaledCopies();
        device->SetPrescaling(true);
        const FrameImage fromCopy = Display::Capture();
        EXPECT_EQ(device->prescaledCopies(), copies + 1) << "one copy for each way of mirroring";
        r->flipX = r->flipY = false;
        const FrameImage upright = Display::Capture();
        int lit = 0, differ = 0, unlikeUpright = 0;
        for (int y = 400; y < 560; ++y)
            for (int x = 180; x < 360; ++x) {
                const Color a = scaled.At(x, y), b = fromCopy.At(x, y), u = upright.At(x, y);
                lit += Lit(b);
                differ += std::fabs(a.r - b.r) + std::fabs(a.g - b.g) + std::fabs(a.b - b.b) > 0.3f;
                unlikeUpright += std::fabs(u.r - b.r) + std::fabs(u.g - b.g) + std::fabs(u.b - b.b) > 0.3f;
            }
        EXPECT_GT(lit, 1500);
        EXPECT_LE(differ, 2 * (78 + 54)) << "the same picture, give or take its edge";
        EXPECT_GT(unlikeUpright, 300) << "and mirrored";
    }
}

TEST_F(DrawTest, EachTintKeepsItsOwnCopySoDrawsThatAlternateTintsMakeNoMore) {
    // A copy always drawn the same way (plain, tinted, see-through, both):
    // alternating them re-registers nothing with the window, and each looks
    // as the stretched sprite does in that tint.
    SpriteRenderer* r = Quad("tinted", {0, 0}, {1, 1}, Color::White());
    r->sprite = Resources::LoadSprite("Skin/ball");
    ASSERT_NE(r->sprite, nullptr);
    RenderDevice* device = Display::device();
    const Color tints[] = {Color::White(), {1, 0.4f, 0.4f, 1}, {1, 1, 1, 0.5f}, {0.3f, 1, 0.3f, 0.6f}};
    const int before = device->prescaledCopies();
    for (int round = 0; round < 3; ++round)
        for (size_t i = 0; i < std::size(tints); ++i) {
            SCOPED_TRACE("tint " + std::to_string(i) + ", round " + std::to_string(round));
            r->color = tints[i];
            device->SetPrescaling(false);
            const FrameImage scaled = Display::Capture();
            device->SetPrescaling(true);
            const FrameImage fromCopy = Display::Capture();
            int differ = 0;
            for (int y = 420; y < 540; ++y)
                for (int x = 210; x < 330; ++x) {
                    const Color a = scaled.At(x, y), b = fromCopy.At(x, y);
                    differ += std::fabs(a.r - b.r) + std::fabs(a.g - b.g) + std::fabs(a.b - b.b) > 0.1f;
                }
            EXPECT_EQ(differ, 0);
            EXPECT_EQ(device->prescaledCopies(), before + static_cast<int>(round == 0 ? i + 1 : std::size(tints)));
        }
}

// Copies sit in pages shared by many sprites; a copy made later, at a new
// size, goes into the room left, and each draws the very picture a stretched
// draw gives. A strip's frame is copied alone, not the whole strip.
TEST_F(DrawTest, CopiesShareFewPagesAndEachDrawsAsTheStretchedSpriteDoes) {
    RenderDevice* device = Display::device();
    struct Case {
        const char* sprite;
        Vector2 size;
        Color color;
        int frames;  // a strip of this many frames, the second drawn
    } cases[] = {
        {"Skin/ball", {1, 1}, Color::White(), 1},
        {"Skin/ball", {1.37f, 0.81f}, Color::White(), 1},
        {"Skin/basketball", {2.1f, 2.1f}, {1, 0.5f, 0.2f, 1}, 1},
        {"bricks/red", {0.93f, 0.93f}, {1, 1, 1, 0.6f}, 1},
        {"effects/break_burst", {1.2f, 1.2f}, Color::White(), 8},
        {"bricks/blue", {3.3f, 0.45f}, {0.4f, 0.4f, 1, 0.8f}, 1},
    };
    SpriteRenderer* r = Quad("copied", {0.1f, -0.2f}, {1, 1}, Color::White());
    Display::Capture();
    // The screen's first frame keeps empty pages ready: a few plain, one per tint.
    const int pages = device->copyPages();
    EXPECT_EQ(pages, RenderDevice::kSparePlainPages + 3);
    const size_t bytes = device->prescaledBytes();
    const int copies0 = device->prescaledCopies();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.sprite) + " " + std::to_string(c.size.x));
        r->sprite = Resources::LoadSprite(c.sprite);
        ASSERT_NE(r->sprite, nullptr);
        r->size = c.size;
        r->color = c.color;
        r->frameCount = c.frames;
        r->frame = c.frames > 1 ? 1 : 0;
        device->SetPrescaling(false);
        const FrameImage stretched = Display::Capture();
        device->SetPrescaling(true);
        const int before = device->prescaledCopies();
        const FrameImage fromCopy = Display::Capture();
        EXPECT_EQ(device->prescaledCopies(), before + 1);
        EXPECT_EQ(Differ(stretched, fromCopy, 0, 0, 540, 960, 0.02f), 0) << "the same picture";
        EXPECT_GT(fromCopy.Count([](Color k) { return k.r + k.g + k.b > 0.2f; }), 100);
        Display::Capture();
        EXPECT_EQ(device->prescaledCopies(), before + 1) << "drawn again from the same copy";
    }
    EXPECT_EQ(device->prescaledCopies(), copies0 + static_cast<int>(std::size(cases)));
    // Four tint classes drawn: they fit the pages kept ready, and took no
    // memory beyond them.
    EXPECT_EQ(device->copyPages(), pages);
    EXPECT_EQ(device->prescaledBytes(), bytes);
    EXPECT_LE(device->prescaledBytes(), device->prescaledBudget());
}

// A picture mirrored by a negative scale, turned half a turn or a quarter
// turn is still an upright rectangle on screen: it draws from a copy made
// mirrored (turned) once, not through the renderer's per-draw temporary
// surfaces. Mirrored or half turned, it is the picture the renderer stretches
// for the same mirror asked through the texture coordinates; a quarter turn
// gives the picture truly turned.
TEST_F(DrawTest, MirroredAndTurnedSpritesDrawFromCopiesMadeThatWay) {
    SpriteRenderer* r = Quad("arrow", {0, 0}, {1.3f, 1.3f}, Color::White());
    r->sprite = Resources::LoadSprite("Skin/basketball");
    ASSERT_NE(r->sprite, nullptr);
    RenderDevice* device = Display::device();
    const FrameImage upright = Display::Capture();
    struct Case {
        const char* what;
        Vector3 scale;
        float degrees;
        bool flipX, flipY;  // the same picture asked the other way
        bool quarter;
    } cases[] = {
        {"mirrored left to right", {-1, 1, 1}, 0, true, false, false},
        {"mirrored upside down", {1, -1, 1}, 0, false, true, false},
        {"half a turn", {1, 1, 1}, 180, true, true, false},
        {"a quarter turn", {1, 1, 1}, 90, false, false, true},
    };
    // The sprite spans 78 x 78 pixels around (269.5, 479.5): allow its rim.
    constexpr int kRim = 4 * 78;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        r->transform().SetLocalScale(c.scale);
        r->transform().SetLocalEulerAngles({0, 0, c.degrees});
        const int before = device->prescaledCopies();
        const FrameImage fromCopy = Display::Capture();
        Display::Capture();
        EXPECT_EQ(device->prescaledCopies(), before + 1) << "one copy, made once";
        if (!c.quarter) {
            r->transform().SetLocalScale({1, 1, 1});
            r->transform().SetLocalEulerAngles({0, 0, 0});
            r->flipX = c.flipX;
            r->flipY = c.flipY;
            device->SetPrescaling(false);
            const FrameImage stretched = Display::Capture();
            device->SetPrescaling(true);
            r->flipX = r->flipY = false;
            EXPECT_LE(Differ(stretched, fromCopy, 200, 410, 340, 550), kRim);
        } else {
            // Turned counterclockwise (the world's y is up): the upright
            // pixel at (x, y) is now at (y - 210, 749 - x).
            int differ = 0;
            for (int y = 445; y < 515; ++y)
                for (int x = 235; x < 305; ++x) {
                    const Color a = upright.At(x, y), b = fromCopy.At(y - 210, 749 - x);
                    differ += std::fabs(a.r - b.r) + std::fabs(a.g - b.g) + std::fabs(a.b - b.b) > 0.3f;
                }
            EXPECT_LE(differ, kRim) << "the picture turned";
        }
        EXPECT_GT(Differ(upright, fromCopy, 200, 410, 340, 550), 100) << "not the upright picture";
    }
}

// A string drawn in turn plain, tinted, see-through and both keeps a texture
// for each of those, made from its one rasterisation; alternating makes none.
TEST_F(DrawTest, TextDrawnInEveryTintKeepsATexturePerTintAndRastersOnce) {
    auto* t = GameObject::Create("label")->AddComponent<WorldText>();
    t->text = "Level";
    t->fontSize = 0.6f;
    TextCache& cache = Display::device()->textCache();
    const Color tints[] = {Color::White(), {1, 0.2f, 0.2f, 1}, {1, 1, 1, 0.5f}, {0.2f, 1, 0.2f, 0.7f}};
    const uint64_t rasters = TextCache::rasterizations();
    const uint64_t copies = cache.tintCopies();
    FrameImage first[4];
    for (int round = 0; round < 3; ++round)
        for (size_t i = 0; i < std::size(tints); ++i) {
            SCOPED_TRACE("tint " + std::to_string(i) + ", round " + std::to_string(round));
            t->color = tints[i];
            const FrameImage img = Display::Capture();
            if (round == 0) first[i] = img;
            else EXPECT_EQ(Differ(first[i], img, 0, 0, 540, 960, 0.001f), 0);
            EXPECT_GT(img.Count([](Color k) { return k.r + k.g + k.b > 0.3f; }), 100);
        }
    EXPECT_EQ(TextCache::rasterizations() - rasters, 1u);
    EXPECT_EQ(cache.tintCopies() - copies, 3u) << "one for each tint class but the plain one";
    // Each tint shows in its colour: red text is red, green text green.
    EXPECT_GT(first[1].Count([](Color k) { return k.r > 0.5f && k.g < 0.3f; }), 50);
    EXPECT_GT(first[3].Count([](Color k) { return k.g > 0.4f && k.r < 0.3f; }), 50);
    EXPECT_EQ(first[1].Count([](Color k) { return k.g > 0.5f && k.r < 0.3f; }), 0);
}

// A panel a screen holds hidden (a level's end, a skill's counter) has its
// pictures decoded, its sprite copies made and its text rasterised when the
// screen is first drawn, so showing it later makes none of them.
TEST_F(DrawTest, AHiddenPanelIsMadeReadyWhenItsScreenIsFirstDrawn) {
    auto* canvas = GameObject::Create("Canvas")->AddComponent<Canvas>();
    UIRect* panel = UIRect::Create("Panel", &canvas->transform(), {0, 100}, {400, 300});
    auto* image = panel->gameObject().AddComponent<Image>();
    image->sprite = Resources::LoadSprite("ui/brick_coin");
    ASSERT_NE(image->sprite, nullptr);
    UIRect* label = UIRect::Create("Label", &panel->transform(), {0, -200}, {600, 120});
    auto* text = label->gameObject().AddComponent<Text>();
    text->text = "Well played";
    text->fontSize = 64;
    UIRect* count = UIRect::Create("Count", &panel->transform(), {0, 200}, {300, 120});
    auto* number = count->gameObject().AddComponent<Text>();
    number->text = "x3";
    number->fontSize = 50;
    panel->gameObject().SetActive(false);

    RenderDevice* device = Display::device();
    const int loaded = device->texturesLoaded(), copies = device->prescaledCopies();
    const uint64_t rasters = TextCache::rasterizations();
    const FrameImage hidden = Display::Capture();
    EXPECT_EQ(hidden.Count(Lit), 0) << "nothing of it shows";
    EXPECT_GT(device->texturesLoaded(), loaded);
    EXPECT_GT(device->prescaledCopies(), copies);
    EXPECT_GT(TextCache::rasterizations(), rasters);

    const int loadedReady = device->texturesLoaded(), copiesReady = device->prescaledCopies();
    const uint64_t rastersReady = TextCache::rasterizations();
    const uint64_t tintsReady = device->textCache().tintCopies();
    panel->gameObject().SetActive(true);
    number->text = "x97";  // another number at the same size: its glyphs are there
    const FrameImage shown = Display::Capture();
    EXPECT_GT(shown.Count([](Color k) { return k.r + k.g + k.b > 0.3f; }), 500) << "it shows now";
    EXPECT_EQ(device->texturesLoaded(), loadedReady);
    EXPECT_EQ(device->prescaledCopies(), copiesReady);
    EXPECT_EQ(TextCache::rasterizations(), rastersReady);
    EXPECT_EQ(device->textCache().tintCopies(), tintsReady);
}

// A sprite named while a screen is built (an object made hidden, a brick
// not yet scrolled in) has its picture decoded at the next drawn frame,
// though nothing shows it yet.
TEST_F(DrawTest, ASpriteNamedIsDecodedAtTheNextFrameBeforeAnythingShowsIt) {
    const std::filesystem::path assets = Resources::assetsDir();
    std::filesystem::create_directories(dir_.Path() / "sprites");
    std::filesystem::copy_file(assets / "sprites" / "Skin" / "ball.png", dir_.Path() / "sprites" / "named-ahead.png");
    Resources::SetAssetsDir(dir_.Path());
    const Sprite* named = Resources::LoadSprite("named-ahead");
    Resources::SetAssetsDir(assets);
    ASSERT_NE(named, nullptr);
    RenderDevice* device = Display::device();
    const int loaded = device->texturesLoaded();
    EXPECT_EQ(Display::Capture().Count(Lit), 0) << "nothing draws it";
    EXPECT_EQ(device->texturesLoaded(), loaded + 1);
    Display::Capture();
    EXPECT_EQ(device->texturesLoaded(), loaded + 1) << "decoded once";
}

// In a window a picture is decoded on a worker thread: the frame that first
// needs it is not held for it; the sprite is left out (not drawn white) until
// its pixels are in.
TEST_F(DrawTest, AWindowDecodesPicturesOffTheGameThreadAndLeavesThemOutUntilIn) {
    SpriteRenderer* ball = Quad("ball", {0, 0}, {1, 1}, Color::White());
    ball->sprite = Resources::LoadSprite("Skin/ball");
    ASSERT_NE(ball->sprite, nullptr);
    RenderDevice* device = Display::device();
    Display::Capture();
    ASSERT_EQ(device->texturesLoaded(), 1) << "headless: decoded at its first draw";

    SpriteRenderer* other = Quad("bomb", {0, 0}, {1, 1}, Color::White());
    ball->gameObject().SetActive(false);
    other->sprite = Resources::LoadSprite("Skin/basketball");
    ASSERT_NE(other->sprite, nullptr);
    ASSERT_NE(other->sprite, ball->sprite);
    device->SetDecodeOffThread(true);
    // Held, the worker cannot finish within the frame that started it (the
    // frame's start asks for every named picture, its draw a moment later).
    RenderDevice::HoldDecodes(true);
    const FrameImage first = Display::Capture();
    const FrameImage second = Display::Capture();
    EXPECT_EQ(device->texturesLoaded(), 1) << "not decoded on this thread";
    EXPECT_EQ(device->decodesInFlight(), 1);
    EXPECT_EQ(first.Count(Lit), 0) << "left out, not drawn white, while it decodes";
    EXPECT_EQ(second.Count(Lit), 0);
    RenderDevice::HoldDecodes(false);
    FrameImage later = first;
    for (int i = 0; i < 500 && device->texturesLoaded() == 1; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        later = Display::Capture();
    }
    EXPECT_EQ(device->texturesLoaded(), 2);
    EXPECT_EQ(device->decodesInFlight(), 0);
    EXPECT_GT(later.Count(Lit), 100) << "drawn once its pixels are in";

    device->SetDecodeOffThread(false);
}

TEST_F(DrawTest, MissingSpriteFileDrawsWhiteAndLogsOnce) {
    Sprite ghost("Skin/ghost", dir_.Path() / "missing.png", 60, 60);
    // With an empty size the sprite's own 60 x 60 pixels decide the rectangle.
    SpriteRenderer* r = Quad("ghost", {0, 0}, {}, Color::White());
    r->sprite = &ghost;
    LogCapture log;
    FrameImage img = Display::Capture();
    // The second capture meets the same broken file again and must not log a second time.
    Display::Capture();
    EXPECT_EQ(log.CountContaining("RENDER: cannot load sprite"), 1);
    EXPECT_NEAR(img.Count(Lit), 60 * 60, 2 * 60 + 4);  // 60 px image spans one unit: 60 pixels
}

TEST_F(DrawTest, AHairOfRoundingPastTheImageStillDrawsAndARealFaultIsCountedAndLogged) {
    RenderDevice* device = Display::device();
    ASSERT_NE(device, nullptr);
    // A tilted quad (never drawn from a copy), its texture coordinates as a
    // clip or a sprite sheet's frame may leave them: a hair past 1, a hair below 0.
    auto mesh = [](float u1, float v0) {
        return std::array<Vertex2D, 4>{{{{100, 100}, {0, v0}, Color::White()},
                                        {{200, 110}, {u1, v0}, Color::White()},
                                        {{190, 210}, {u1, 1}, Color::White()},
                                        {{90, 200}, {0, 1}, Color::White()}}};
    };
    const std::array<int, 6> indices{0, 1, 2, 0, 2, 3};
    const long long before = RenderDevice::refusedMeshes();
    LogCapture log;
    device->DrawTriangles(nullptr, mesh(1.0000001f, -1e-7f), indices);
    EXPECT_EQ(RenderDevice::refusedMeshes(), before) << log.Text();
    // Far outside the image: SDL refuses the mesh, and the refusal shows.
    device->DrawTriangles(nullptr, mesh(1.5f, 0), indices);
    device->DrawTriangles(nullptr, mesh(1.5f, 0), indices);
    EXPECT_EQ(RenderDevice::refusedMeshes(), before + 2);
    EXPECT_EQ(log.CountContaining("RENDER: a mesh of plain colour was not drawn"), 1) << log.Text();
}

TEST_F(DrawTest, SolidAndDottedLinesDrawAlongTheirPoints) {
    auto* line = GameObject::Create("aim")->AddComponent<LineRenderer>();
    line->SetPositions({-2, 0}, {2, 0});  // 240 px long
    line->width = 0.1f;                    // 6 px wide
    FrameImage img = Display::Capture();
    EXPECT_NEAR(img.Count(Lit), 240 * 6, 2 * 240);
    // The line ends 120 pixels right of centre, so 100 is on it and 130 is past the end.
    EXPECT_TRUE(Lit(img.At(270 + 100, 480)));
    EXPECT_FALSE(Lit(img.At(270 + 130, 480)));

    line->dotted = true;
    line->dotSpacing = 1.0f;  // dots at -2, -1, 0, 1, 2
    img = Display::Capture();
    for (int i = -2; i <= 2; ++i) EXPECT_TRUE(Lit(img.At(270 + 60 * i, 480))) << i;
    EXPECT_FALSE(Lit(img.At(270 + 30, 480)));
}

TEST_F(DrawTest, RepeatedTextIsRasterisedOnce) {
    for (int i = 0; i < 3; ++i) {
        auto* t = GameObject::Create("label")->AddComponent<WorldText>();
        t->text = "Go";
        t->fontSize = 0.5f;
        t->transform().SetPosition({static_cast<float>(i), 0});
        t->color = i == 1 ? Color{1, 0, 0, 1} : Color::White();  // colour is modulation, not a new raster
    }
    // The counter is static and keeps running across tests, so only the difference counts. It is
    // read before the first capture because drawing is what rasterises the labels.
    const uint64_t before = TextCache::rasterizations();
    for (int f = 0; f < 5; ++f) Display::Capture();
    EXPECT_EQ(TextCache::rasterizations() - before, 1u);
    FrameImage img = Display::Capture();
    EXPECT_GT(img.Count(Lit), 50);  // the glyphs really were drawn

    // A new size is a new raster; the cache stays within its bound.
    auto* big = GameObject::Create("big")->AddComponent<WorldText>();
    big->text = "Go";
    big->fontSize = 1.0f;
    Display::Capture();
    EXPECT_EQ(TextCache::rasterizations() - before, 2u);
}

TEST_F(DrawTest, NumbersComeFromDigitGlyphsSoCountingDownRasterisesNothing) {
    auto* t = GameObject::Create("number")->AddComponent<WorldText>();
    t->fontSize = 0.5f;
    t->text = "1234567890";
    Display::Capture();
    FrameImage first = Display::Capture();
    EXPECT_GT(first.Count(Lit), 50);
    const uint64_t before = TextCache::rasterizations();
    for (int n = 999; n >= 950; --n) {
        t->text = std::to_string(n);
        Display::Capture();
    }
    t->text = "x75";
    Display::Capture();
    t->text = "-3";
    Display::Capture();
    EXPECT_EQ(TextCache::rasterizations() - before, 0u) << "the first number at a size brought every number glyph";

    // Glyph by glyph, a number has the size it has as one string.
    RenderDevice* device = Display::device();
    for (int px : {12, 20, 31, 45})
        for (const char* text : {"1234567890", "7", "x42", "-15", "+3"}) {
            SCOPED_TRACE(std::string(text) + " at " + std::to_string(px) + " px");
            ASSERT_TRUE(RenderDevice::DrawnFromGlyphs(text));
            const TextCache::Entry* whole = device->textCache().Get(text, px, FontStyle::Bold);
            ASSERT_NE(whole, nullptr);
            const Vector2 glyphs = device->MeasureText(text, px, FontStyle::Bold);
            EXPECT_EQ(glyphs.x, static_cast<float>(whole->width));
            EXPECT_EQ(glyphs.y, static_cast<float>(whole->height));
        }
    for (const char* text : {"Stage - 12", "12x", "", "x", "1.5"}) EXPECT_FALSE(RenderDevice::DrawnFromGlyphs(text)) << text;
}

TEST_F(DrawTest, TextCacheDropsLeastRecentlyUsedPastItsCapacity) {
    TextCache& cache = Display::device()->textCache();
    const uint64_t before = TextCache::rasterizations();
    // Ten keys more than fit push out "0" to "9", the oldest. The newest key then costs no
    // rasterisation, while asking for "0" again costs one more.
    for (int i = 0; i < static_cast<int>(cache.capacity()) + 10; ++i) cache.Get(std::to_string(i), 20, FontStyle::Bold);
    EXPECT_EQ(cache.size(), cache.capacity());
    cache.Get(std::to_string(static_cast<int>(cache.capacity()) + 9), 20, FontStyle::Bold);  // newest: cached
    EXPECT_EQ(TextCache::rasterizations() - before, cache.capacity() + 10);
    cache.Get("0", 20, FontStyle::Bold);  // oldest: dropped, rasterised again
    EXPECT_EQ(TextCache::rasterizations() - before, cache.capacity() + 11);
}

TEST_F(DrawTest, ScreenshotIsAPngOfTheFrameSize) {
    Quad("block", {0, 0}, {1, 1}, Color::White());
    const auto file = dir_ / "shot.png";
    ASSERT_TRUE(Display::SaveScreenshot(file));
    std::ifstream in(file, std::ios::binary);
    unsigned char head[24] = {};
    ASSERT_TRUE(in.read(reinterpret_cast<char*>(head), sizeof head));
    EXPECT_EQ(head[1], 'P');
    EXPECT_EQ(head[2], 'N');
    // A PNG opens with an 8-byte signature, then the IHDR chunk's length and type. Width and
    // height follow as big-endian 32-bit numbers at bytes 16 and 20, which is why 24 bytes are
    // read.
    auto be32 = [&](int at) { return (head[at] << 24) | (head[at + 1] << 16) | (head[at + 2] << 8) | head[at + 3]; };
    EXPECT_EQ(be32(16), 540);
    EXPECT_EQ(be32(20), 960);

    LogCapture log;
    EXPECT_FALSE(Display::SaveScreenshot(dir_ / "no-such-dir" / "shot.png"));
    EXPECT_TRUE(log.Contains("RENDER: cannot write screenshot"));
}

TEST_F(DrawTest, HeadlessFramesDrawNothingUnlessAsked) {
    auto* r = Quad("block", {0, 0}, {1, 1}, Color::White());
    r->sprite = Resources::LoadSprite("ui/check");
    Step(3);
    // Stepping runs the frames without a capture, so even an assigned sprite must not get its
    // texture loaded.
    EXPECT_EQ(Display::framesDrawn(), 0u);
    EXPECT_EQ(Display::device()->texturesLoaded(), 0);
}

}  // namespace
}  // namespace bv::test
