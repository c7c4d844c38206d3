// Drawn frames of the play screen at 540 x 960 on SDL's software renderer
// with 1,000 balls in flight, on the window's own path (a real SDL window
// and its renderer; SDL's dummy video driver unless SDL_VIDEODRIVER says
// otherwise): draw and present time per frame, heap allocations per drawn
// frame (malloc level, every library included) and text rasterisations per
// frame during the volley (should be 0: text comes from the cache).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "Interleave.h"
#include "MallocCounter.h"
#include "VolleyScene.h"
#include "platform/render/Display.h"
#include "platform/render/RenderDevice.h"
#include "platform/render/TextCache.h"

namespace {

// A fixed warm-up before measuring, the same every run (not "until it looks
// clean"): the renderer keeps up to six copies of each sprite, made the first
// time the sprite is drawn at a new size (a brick's hit punch goes through a
// few sizes), and the frames measured count whatever it still makes.
constexpr int kWarmupFrames = 150;
constexpr int kMeasuredFrames = 150;

}  // namespace

int main(int argc, char** argv) {
    using namespace bv;
    const int measured = argc > 1 ? std::max(10, std::atoi(argv[1])) : kMeasuredFrames;
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_RENDER_DRIVER", "software", 0);
    bench::InitSpillClassifier();
    bench::PrintMachine("wall clock (draw and present times)");
    // The volley is built undrawn (fast), then the window opens on it.
    const int flying = bench::StartVolley(1000);
    DisplayConfig dc;
    dc.headless = false;
    if (!Display::Open(dc)) {
        std::fprintf(stderr, "render_frame_bench: no window could be opened\n");
        return 1;
    }
    const int warm = kWarmupFrames;
    for (int i = 0; i < warm; ++i) Runtime::Get().Frame(bench::kVolleyFrame);
    const int copiesWarm = Display::device()->prescaledCopies();
    const long long refused0 = RenderDevice::refusedMeshes();
    std::vector<double> draw, whole;
    // Room made first: the bench's own bookkeeping must not show in the count.
    draw.reserve(static_cast<size_t>(measured));
    whole.reserve(static_cast<size_t>(measured));
    long long mallocs = 0, spills = 0;
    const uint64_t rasterBefore = TextCache::rasterizations();
    int fewest = 1 << 30;
    bench::gClassify = true;
    for (int i = 0; i < measured; ++i) {
        bench::AllocWindow w;
        Runtime::Get().Frame(bench::kVolleyFrame);
        mallocs += w.mallocs();
        spills += w.spills();
        const FrameTimes& t = Runtime::Get().frameTimes();
        draw.push_back(t.drawMs + t.presentMs);
        whole.push_back(t.totalMs());
        fewest = std::min(fewest, t.movingBodies);
    }
    bench::gClassify = false;
    const double rasters = static_cast<double>(TextCache::rasterizations() - rasterBefore) / measured;
    const bench::Spread d = bench::Summarise(draw), f = bench::Summarise(whole);
    std::printf("Drawn play-screen frame, 540x960, software renderer, window path (goal: <= 8 ms)\n");
    const long long refused = RenderDevice::refusedMeshes() - refused0;
    std::printf("  balls in flight: %d at the start, fewest while measuring %d; %d frames after %d of warm-up"
                " (%d pre-scaled sprite copies, %d of them made while measuring); meshes refused %lld\n",
                flying, fewest, measured, warm, Display::device()->prescaledCopies(),
                Display::device()->prescaledCopies() - copiesWarm, refused);
    std::printf("  draw + present ms: median %.2f  p25 %.2f  p75 %.2f  max %.2f\n", d.median, d.p25, d.p75, d.max);
    std::vector<double> sortedWhole = whole;
    std::sort(sortedWhole.begin(), sortedWhole.end());
    std::printf("  whole frame ms:    median %.2f  p75 %.2f  p99 %.2f  max %.2f\n", f.median, f.p75,
                bench::Quantile(sortedWhole, 0.99), f.max);
    std::printf("  allocations per drawn frame %.3f (+%.3f Box2D spill); text rasterisations per frame %.3f\n",
                static_cast<double>(mallocs - spills) / measured, static_cast<double>(spills) / measured, rasters);
    if (const char* shot = std::getenv("BV_BENCH_SHOT")) Display::SaveScreenshot(shot);
    Display::Close();
    Runtime::Get().Reset();
    bench::Figure("draw_ms_1000", d.median);
    bench::Figure("allocs_per_frame_drawn", static_cast<double>(mallocs - spills) / measured);
    bench::Figure("text_rasters_per_frame", rasters);
    bench::Figure("refused_meshes_1000", static_cast<double>(refused));
    return 0;
}
