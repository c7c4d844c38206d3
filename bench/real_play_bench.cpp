// Real play, counted. The bot plays level 200 from a fresh data folder
// through the game's own start-up and frame loop (RunApp, as main() does),
// headless and then drawn in a window nobody sees (SDL's offscreen driver and
// software renderer, 540 x 960, one 1/60 s frame at a time as on a display
// that shows every frame). From the end of the first volley to the end of the
// level, every malloc-family call of the process is counted frame by frame;
// those made inside the bot's own thinking (reading the board, predicting
// volleys: a player's game does none of it) are counted apart.
//
// Then the speed of the whole thing: the game's own program plays the same
// level headless, timed from its start to its exit, against the game time it
// played; the bot's share of that work is taken from the in-process run.
//
// Usage: real_play_bench [level [headless|drawn]] (default 200, both).
// BV_ALLOC_TRACE=N prints the call stacks of the first N allocations counted in play.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Interleave.h"
#include "MallocCounter.h"
#include "TempDir.h"
#include "app/App.h"
#include "app/Autoplay.h"
#include "board/PlayGameControll.h"
#include "profile/AppInitInfo.h"
#include "turn/EndPanels.h"
#include "platform/render/RenderDevice.h"

extern char** environ;

namespace {

constexpr float kFrame = 1.0f / 60.0f;
constexpr uint64_t kSeed = 5;

struct PlayCount {
    long long frames = 0, counted = 0;  // all frames, frames counted
    long long play = 0, bot = 0;        // allocations in the counted frames
    long long framesAllocating = 0, mostInFrame = 0, firstAllocatingFrame = -1;
    long long spills = 0;
    long long refusedMeshes = 0;
    double cpu = 0, botCpu = 0;  // thread CPU seconds, the whole run and the bot's share
    int exitCode = 0;
};

class Counter : public bv::FrameObserver {
public:
    explicit Counter(PlayCount& out) : out_(out) {}

    void BeforeFrame(long long, float& dt) override {
        dt = kFrame;
        counting_ = bv::GetAutoplayStats().volleysEnded >= 1;
        bench::gClassify = counting_;
        mallocs0_ = bench::Mallocs();
        apart0_ = bench::Apart();
        spills0_ = bench::Spills();
        if (counting_ && !window_) window_ = std::make_unique<bench::AllocWindow>();  // turns tracing on
    }

    void AfterFrame(long long) override {
        ++out_.frames;
        bench::gClassify = false;  // between frames (and the teardown after the last) nothing is traced
        if (!counting_) return;
        const long long bot = bench::Apart() - apart0_;
        const long long spills = bench::Spills() - spills0_;
        const long long play = bench::Mallocs() - mallocs0_ - bot - spills;
        ++out_.counted;
        out_.play += play;
        out_.bot += bot;
        out_.spills += spills;
        if (play > 0) {
            ++out_.framesAllocating;
            if (out_.firstAllocatingFrame < 0) out_.firstAllocatingFrame = out_.frames - 1;
        }
        out_.mostInFrame = std::max(out_.mostInFrame, play);
    }

    void Stop() {
        bench::gClassify = false;
        window_.reset();
    }

private:
    PlayCount& out_;
    bool counting_ = false;
    long long mallocs0_ = 0, apart0_ = 0, spills0_ = 0;
    std::unique_ptr<bench::AllocWindow> window_;
};

PlayCount PlayInProcess(int level, bool drawn) {
    PlayCount out;
    bv::CommandLine o;
    o.headless = !drawn;
    o.autoplay = true;
    o.level = level;
    o.seed = kSeed;
    o.seedGiven = true;
    o.dataDir = bench::TempDir(drawn ? "bv-real-play-drawn" : "bv-real-play").string();
    if (drawn) {
        o.windowWidth = 540;
        o.windowHeight = 960;
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_RENDER_DRIVER", "software", 1);
        // The window's pixels stay in SDL's own memory: no GL driver behind the frame.
        setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 1);
    }
    // The game's statics as a new process has them (RunApp runs once a process).
    bv::PlayGameControll::ResetStatics();
    bv::AppInitInfo::ResetToProcessStart();
    bv::EndPanels::Reset();
    bv::ResetAutoplayStats();
    const long long refused0 = bv::RenderDevice::refusedMeshes();
    Counter counter(out);
    const double cpu0 = bench::ThreadCpuNow();
    out.exitCode = bv::RunApp(o, &counter);
    out.cpu = bench::ThreadCpuNow() - cpu0;
    counter.Stop();
    out.botCpu = bv::AutoplayThinkingSeconds();
    out.refusedMeshes = bv::RenderDevice::refusedMeshes() - refused0;
    return out;
}

void Report(const char* what, const PlayCount& r) {
    const double counted = r.counted > 0 ? static_cast<double>(r.counted) : 1;
    std::printf("%s: %lld frames (exit code %d), %lld counted after the first volley\n", what, r.frames, r.exitCode,
                r.counted);
    std::printf("  play: %.3f allocations per frame, %lld frames allocating (first at frame %lld), most in one %lld"
                " (+%lld Box2D spill)\n",
                static_cast<double>(r.play) / counted, r.framesAllocating, r.firstAllocatingFrame, r.mostInFrame,
                r.spills);
    std::printf("  bot's own thinking: %.3f allocations per frame; %.3f s of the run's %.3f s CPU (%.1f %%)\n",
                static_cast<double>(r.bot) / counted, r.botCpu, r.cpu, r.cpu > 0 ? 100 * r.botCpu / r.cpu : 0);
    std::printf("  meshes the renderer refused: %lld\n", r.refusedMeshes);
}

// The game's own program, start to exit: wall seconds, CPU seconds, frames.
struct ProcessRun {
    double wall = 0, cpu = 0;
    int status = -1;
};

ProcessRun RunGameProcess(int level, const std::string& dataDir) {
    const std::string levelText = std::to_string(level), seedText = std::to_string(kSeed);
    std::vector<std::string> args = {BV_EXE_PATH, "--headless", "--autoplay", "--level", levelText,
                                     "--seed",    seedText,     "--data-dir", dataDir};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    ProcessRun run;
    pid_t pid = 0;
    const auto t0 = bench::Clock::now();
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        std::perror("posix_spawn");
        posix_spawn_file_actions_destroy(&actions);
        return run;
    }
    rusage usage{};
    int status = 0;
    wait4(pid, &status, 0, &usage);
    run.wall = std::chrono::duration<double>(bench::Clock::now() - t0).count();
    posix_spawn_file_actions_destroy(&actions);
    run.cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
              static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

}  // namespace

int main(int argc, char** argv) {
    const int level = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    bench::InitSpillClassifier();
    bench::gApartWhile = &bv::AutoplayThinking;
    bench::PrintMachine("wall clock (the game's program) and thread CPU time (in process)");
    std::printf("Level %d played by the bot through the game's own loop, seed %llu\n", level,
                static_cast<unsigned long long>(kSeed));
    const std::string only = argc > 2 ? argv[2] : "";
    const PlayCount headless = only == "drawn" ? PlayCount{} : PlayInProcess(level, false);
    if (only != "drawn") Report("headless", headless);
    const PlayCount drawn = only == "headless" ? PlayCount{} : PlayInProcess(level, true);
    if (only != "headless") Report("drawn, 540x960, software renderer", drawn);
    if (!only.empty()) return 0;

    // Three runs of the program; the median of their speeds.
    std::vector<double> speeds, cpuSpeeds;
    const double gameSeconds = static_cast<double>(headless.frames) * kFrame;
    for (int i = 0; i < 3; ++i) {
        const ProcessRun run = RunGameProcess(level, bench::TempDir("bv-real-play-process").string());
        if (run.status != 0 || run.wall <= 0) {
            std::fprintf(stderr, "real_play_bench: the game's program ended with status %d\n", run.status);
            return 1;
        }
        std::printf("  the game's program: %.3f s wall, %.3f s CPU for %.1f s of play\n", run.wall, run.cpu,
                    gameSeconds);
        speeds.push_back(gameSeconds / run.wall);
        cpuSpeeds.push_back(gameSeconds / std::max(run.cpu, 1e-6));
    }
    const bench::Spread s = bench::Summarise(speeds), c = bench::Summarise(cpuSpeeds);
    const double botShare = headless.cpu > 0 ? headless.botCpu / headless.cpu : 0;
    std::printf("Whole process, headless: %.0f x real time by the wall clock (min %.0f, max %.0f), %.0f x by its CPU"
                " time; the bot's thinking is %.1f %% of the work (%.0f x real time without it)\n",
                s.median, s.min, s.max, c.median, 100 * botShare, s.median / std::max(1e-9, 1 - botShare));
    bench::Figure("allocs_per_frame_real_play_headless",
                  static_cast<double>(headless.play) / static_cast<double>(std::max(1LL, headless.counted)));
    bench::Figure("allocs_per_frame_real_play_drawn",
                  static_cast<double>(drawn.play) / static_cast<double>(std::max(1LL, drawn.counted)));
    bench::Figure("allocs_per_frame_bot",
                  static_cast<double>(headless.bot) / static_cast<double>(std::max(1LL, headless.counted)));
    bench::Figure("refused_meshes_level200", static_cast<double>(drawn.refusedMeshes));
    bench::Figure("headless_x_realtime_level200", s.median);
    bench::Figure("bot_share_level200", botShare);
    return 0;
}
