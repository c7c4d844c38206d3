// Every brick's number reads at a glance: measured on the rendered frame
// (the real sprites, the real font, a phone-sized 540 x 960 frame), the
// number's pixels stand at least 4.5:1 against what is drawn under them, for
// every kind of brick, every body colour and every length of number. A
// number running over the body's edge or over a bomb's markings fails too,
// since those pixels then stand against the background or the marking.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "actors/Item.h"
#include "actors/ObjectPooler.h"
#include "actors/PoolerManager.h"
#include "aim/VolleyFixture.h"
#include "platform/engine/GameObject.h"
#include "platform/render/Camera.h"
#include "platform/render/Display.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/render/TextRenderer.h"
#include "profile/PlayerOptions.h"
#include "scenes/SceneData.h"
#include "support/Contrast.h"

namespace bv::test {
namespace {

struct Measure {
    int corePixels = 0;     // pixels the number covers fully
    float belowShare = 0;   // share of them under 4.5:1 against the body
    float median = 0;       // median contrast over them
};

class BrickNumberContrastTest : public VolleyFixture {
protected:
    // An empty middle of the board (slot 4, row 4), away from the one brick
    // the level holds.
    static constexpr Vector2 kAt{0, scene::kYstart + 4 * scene::kRowPitch};

    // Draws the brick three times: whole, without its number, and its number
    // alone on a plain ground that shows how much of each pixel it covers.
    Measure Render(Item& item) {
        Camera* camera = Camera::main();
        const Color ground = camera->backgroundColor;
        const FrameImage whole = Display::Capture();
        item.text->gameObject().SetActive(false);
        const FrameImage body = Display::Capture();
        item.text->gameObject().SetActive(true);
        item.sprite->SetEnabled(false);
        const Color ink = item.text->color;
        const Color plain = Luminance(ink) < 0.5f ? Color::White() : Color::Black();
        camera->backgroundColor = plain;
        const FrameImage alone = Display::Capture();
        camera->backgroundColor = ground;
        item.sprite->SetEnabled(true);

        const Vector2 centre = camera->WorldToScreenPoint(item.transform().position().xy());
        const int half = static_cast<int>(camera->pixelsPerUnit() * 0.5f) + 2;
        std::vector<float> contrasts;
        for (int y = static_cast<int>(centre.y) - half; y <= static_cast<int>(centre.y) + half; ++y) {
            for (int x = static_cast<int>(centre.x) - half; x <= static_cast<int>(centre.x) + half; ++x) {
                const Color a = alone.At(x, y);
                // Edges blend in the picture's own (gamma) values, so coverage is read there.
                const float coverage = ((a.r - plain.r) + (a.g - plain.g) + (a.b - plain.b)) /
                                       ((ink.r - plain.r) + (ink.g - plain.g) + (ink.b - plain.b));
                if (coverage < 0.9f) continue;
                contrasts.push_back(Contrast(whole.At(x, y), body.At(x, y)));
            }
        }
        Measure m;
        m.corePixels = static_cast<int>(contrasts.size());
        if (contrasts.empty()) return m;
        std::sort(contrasts.begin(), contrasts.end());
        m.median = contrasts[contrasts.size() / 2];
        const auto below = std::lower_bound(contrasts.begin(), contrasts.end(), 4.5f) - contrasts.begin();
        m.belowShare = static_cast<float>(below) / static_cast<float>(contrasts.size());
        return m;
    }
};

struct PoolKind {
    const char* name;
    ObjectPooler* PoolerManager::*pool;
    std::vector<int> firsts;  // one-digit values; each case also adds two- and three-digit ones
};

TEST_F(BrickNumberContrastTest, EveryKindColourAndLengthOfNumberReachesFourAndAHalfToOne) {
    ASSERT_NE(Open(3), nullptr);
    ASSERT_TRUE(Display::Open(DisplayConfig{}));
    StepSeconds(2.5f);  // the level-start effect has gone
    PoolerManager* pools = PoolerManager::Instance;
    ASSERT_NE(pools, nullptr);
    // Plain bricks take the colour of their number (value mod 8): 8 and 1 to 7
    // run through all eight bodies.
    const PoolKind kinds[] = {
        {"square", &PoolerManager::squarePooler, {8, 1, 2, 3, 4, 5, 6, 7}},
        {"triangle bottom left", &PoolerManager::triangleBottomLeftPooler, {7}},
        {"triangle bottom right", &PoolerManager::triagleBottomRightPooler, {7}},
        {"triangle top left", &PoolerManager::triagleTopLeftPooler, {7}},
        {"triangle top right", &PoolerManager::triagleTopRightPooler, {7}},
        {"row bomb", &PoolerManager::squareHorizontalBomPooler, {7}},
        {"column bomb", &PoolerManager::squareVerticalBomPooler, {7}},
        {"cross bomb", &PoolerManager::squareCrossBomPooler, {7}},
        {"area bomb", &PoolerManager::squareSquareBomPooler, {7}},
    };
    // Every look the options give: both palettes, both number sizes.
    for (const bool safe : {false, true})
    for (const bool large : {false, true}) {
    PlayerOptions::Set(PlayerOptions::Option::ColourBlind, safe);
    PlayerOptions::Set(PlayerOptions::Option::LargeNumbers, large);
    for (const PoolKind& kind : kinds) {
        for (int first : kind.firsts) {
            // Same colour at every length: 16 and 200 keep the remainder mod 8.
            for (int value : {first, first + 16, first + 200}) {
                SCOPED_TRACE(std::string(kind.name) + " showing " + std::to_string(value) +
                             (safe ? ", colour-blind palette" : "") + (large ? ", large numbers" : ""));
                ObjectPooler* pool = pools->*kind.pool;
                ASSERT_NE(pool, nullptr);
                GameObject* go = pool->GetPooledObject();
                auto* item = go->GetComponent<Item>();
                ASSERT_NE(item, nullptr);
                item->value = value;
                item->stt = -1;
                go->transform().SetPosition({kAt.x, kAt.y, 0});
                go->SetActive(true);
                ASSERT_EQ(item->text->text, std::to_string(value));
                const Measure m = Render(*item);
                go->SetActive(false);
                EXPECT_GE(m.corePixels, 15) << "the number hardly shows";
                EXPECT_LE(m.belowShare, 0.02f) << "median contrast " << m.median;
                EXPECT_GE(m.median, 4.5f);
            }
        }
    }
    }
}

// Numbers on triangles and bombs stand at least three quarters as tall as on plain bricks
// (late levels are full of triangles): the rendered digits' height, two- and
// three-digit numbers, with and without the large-numbers option.
TEST_F(BrickNumberContrastTest, TriangleAndBombNumbersStandNearlyAsTallAsSquareOnes) {
    ASSERT_NE(Open(3), nullptr);
    ASSERT_TRUE(Display::Open(DisplayConfig{}));
    StepSeconds(2.5f);
    PoolerManager* pools = PoolerManager::Instance;
    ASSERT_NE(pools, nullptr);
    auto inkHeight = [&](ObjectPooler* PoolerManager::*pool, int value) {
        GameObject* go = (pools->*pool)->GetPooledObject();
        auto* item = go->GetComponent<Item>();
        item->value = value;
        item->stt = -1;
        go->transform().SetPosition({kAt.x, kAt.y, 0});
        go->SetActive(true);
        // The number alone, on the plain ground: the rows it inks.
        Camera* camera = Camera::main();
        const Color ground = camera->backgroundColor;
        item->sprite->SetEnabled(false);
        const Color ink = item->text->color;
        camera->backgroundColor = Luminance(ink) < 0.5f ? Color::White() : Color::Black();
        const FrameImage alone = Display::Capture();
        const Color plain = camera->backgroundColor;
        camera->backgroundColor = ground;
        item->sprite->SetEnabled(true);
        go->SetActive(false);
        // Only the brick's own cell.
        const Vector2 centre = camera->WorldToScreenPoint({kAt.x, kAt.y});
        const int half = static_cast<int>(camera->pixelsPerUnit() * 0.5f);
        int top = alone.height, bottom = -1;
        for (int y = static_cast<int>(centre.y) - half; y <= static_cast<int>(centre.y) + half; ++y)
            for (int x = static_cast<int>(centre.x) - half; x <= static_cast<int>(centre.x) + half; ++x) {
                const Color c = alone.At(x, y);
                if (std::fabs(c.r - plain.r) + std::fabs(c.g - plain.g) + std::fabs(c.b - plain.b) > 1.2f) {
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
            }
        return bottom >= top ? bottom - top + 1 : 0;
    };
    for (const bool large : {false, true}) {
        PlayerOptions::Set(PlayerOptions::Option::LargeNumbers, large);
        for (int value : {47, 207}) {
            const int square = inkHeight(&PoolerManager::squarePooler, value);
            ASSERT_GT(square, 4);
            struct Other {
                const char* name;
                ObjectPooler* PoolerManager::*pool;
            };
            for (const Other& o : {Other{"triangle", &PoolerManager::triagleTopRightPooler},
                                   Other{"cross bomb", &PoolerManager::squareCrossBomPooler},
                                   Other{"row bomb", &PoolerManager::squareHorizontalBomPooler}}) {
                SCOPED_TRACE(std::string(o.name) + " showing " + std::to_string(value) + (large ? ", large" : ""));
                EXPECT_GE(inkHeight(o.pool, value), square * 0.74f) << "square digits " << square << " px";
            }
        }
    }
}

}  // namespace
}  // namespace bv::test
