// One drawn frame of a busy play screen on SDL's software renderer: 500 balls,
// 81 numbered bricks (sprite + world-text number) and a strip of UI, at
// 540x960 off-screen. Reports the frame time and text rasterisations per frame
// after warm-up (should be 0: numbers come from the text cache).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/engine/GameObject.h"
#include "platform/engine/Resources.h"
#include "platform/engine/Runtime.h"
#include "platform/render/Camera.h"
#include "platform/render/Display.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/render/TextRenderer.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/UIRect.h"

namespace {

using namespace bv;

constexpr int kBalls = 500;
constexpr int kColumns = 9;
constexpr int kRows = 9;

void BuildScene() {
    Camera* cam = GameObject::Create("Main Camera")->AddComponent<Camera>();
    cam->orthographicSize = 8.0f;

    const char* brickSprites[] = {"bricks/blue", "bricks/green", "bricks/red", "bricks/yellow", "bricks/purple"};
    for (int row = 0; row < kRows; ++row)
        for (int col = 0; col < kColumns; ++col) {
            GameObject* brick = GameObject::Create("brick");
            brick->transform().SetPosition({col - 4.0f, row - 2.0f});
            auto* r = brick->AddComponent<SpriteRenderer>();
            r->sprite = Resources::LoadSprite(brickSprites[(row + col) % 5]);
            r->size = {0.95f, 0.95f};
            r->SetSortingLayer(SortingLayer::Board);
            GameObject* label = GameObject::Create("number", true, &brick->transform());
            auto* t = label->AddComponent<WorldText>();
            t->text = std::to_string(1 + (row * kColumns + col) % 40);
            t->fontSize = 0.45f;
            t->SetSortingLayer(SortingLayer::Board);
            t->orderInLayer = 1;
        }
    const Sprite* ball = Resources::LoadSprite("Skin/ball");
    for (int i = 0; i < kBalls; ++i) {
        GameObject* b = GameObject::Create("ball");
        b->transform().SetPosition({-4.2f + 8.4f * ((i * 37) % 100) / 100.0f, -5.6f + 12.0f * ((i * 53) % 97) / 97.0f});
        auto* r = b->AddComponent<SpriteRenderer>();
        r->sprite = ball;
        r->size = {0.25f, 0.25f};
        r->SetSortingLayer(SortingLayer::Balls);
    }

    auto* canvas = GameObject::Create("Canvas")->AddComponent<Canvas>();
    UIRect* bar = UIRect::Create("scoreBar", &canvas->transform(), {0, 860}, {900, 60});
    auto* fill = bar->gameObject().AddComponent<Image>();
    fill->sprite = Resources::LoadSprite("ui/bar_fill");
    fill->type = ImageType::Filled;
    fill->fillAmount = 0.6f;
    UIRect* caption = UIRect::Create("txtStage", &canvas->transform(), {0, 780}, {600, 80});
    caption->gameObject().AddComponent<Text>()->text = "Stage - 12";
    for (int i = 0; i < 5; ++i) {
        UIRect* skill = UIRect::Create("skill", &canvas->transform(), {-400.0f + 200.0f * i, -860}, {150, 150});
        skill->gameObject().AddComponent<Image>()->sprite = Resources::LoadSprite("ui/button_round_blue");
        UIRect* count = UIRect::Create("count", &skill->transform(), {40, -40}, {80, 60});
        count->gameObject().AddComponent<Text>()->text = std::to_string(i + 1);
    }
}

void BM_RenderFrame(benchmark::State& state) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "bv-render-bench";
    std::filesystem::create_directories(dir);
    RuntimeConfig cfg;
    cfg.dataDir = dir;
    Runtime::Get().Boot(cfg);
    DisplayConfig dc;
    dc.drawEveryFrame = true;
    if (!Display::Open(dc)) {
        state.SkipWithError("no display");
        return;
    }
    BuildScene();
    for (int i = 0; i < 10; ++i) Runtime::Get().Frame(1.0f / 60.0f);  // warm-up: textures and text
    const uint64_t rasterBefore = TextCache::rasterizations();
    for (auto _ : state) Runtime::Get().Frame(1.0f / 60.0f);
    state.counters["text_rasterisations_per_frame"] = benchmark::Counter(
        static_cast<double>(TextCache::rasterizations() - rasterBefore) / static_cast<double>(state.iterations()));
    state.counters["sprites"] = kBalls + kRows * kColumns;
    // BV_BENCH_SHOT=file.png keeps a picture of the benchmarked frame to look at.
    if (const char* shot = std::getenv("BV_BENCH_SHOT")) Display::SaveScreenshot(shot);
    Display::Close();
    Runtime::Get().Reset();
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_RenderFrame)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
