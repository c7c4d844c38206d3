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
// played. One untimed run first puts the program and its files in the page
// cache; then five timed runs, the median of their speeds. The bot's share
// and where the rest of the time goes (start-up, Box2D, the physics wrapper,
// the frame's other updates, the end) come from the headless in-process run,
// by the wall clock; the program's start and exit alone are timed too (a
// run of one frame).
//
// Usage: real_play_bench [level [headless|drawn]] (default 200, both).
// BV_GAME_EXE=PATH times that build of the game's program instead of this
// tree's (a before-and-after on the same machine state); BV_GAME_ARGS adds
// options to its command line (e.g. "--physics-threads 1").
// BV_ALLOC_TRACE=N prints the call stacks of the first N allocations counted in play.
//
// real_play_bench sweep [first [last]]: the headless count alone for every
// shipped level from first to last (default all) and an endless game, each in
// a process of its own (forked: the game's statics as a new process has them),
// a few at once (BV_JOBS, default 3). One line per game, then the levels that
// allocate, the worst and the sum. With BV_ALLOC_TRACE the stacks of each
// game follow its line (each child writes its own file, printed in order).
#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <filesystem>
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
#include "platform/engine/AssetsDir.h"
#include "platform/engine/Resources.h"
#include "platform/engine/Runtime.h"
#include "platform/physics/Box2DTimer.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/render/RenderDevice.h"
#include "screens/LevelCount.h"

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
    bv::RenderDevice::CacheBytes caches;
    double cpu = 0, botCpu = 0;  // thread CPU seconds, the whole run and the bot's share
    // Wall seconds: RunApp to the first frame, the frames, the last frame to
    // RunApp's return; within the frames, the fixed steps, Box2D's own share
    // of them, and the rest of each frame.
    double wall = 0, startup = 0, framesWall = 0, ending = 0, physics = 0, box2d = 0, update = 0;
    int exitCode = 0;
};

class Counter : public bv::FrameObserver {
public:
    explicit Counter(PlayCount& out) : out_(out) {}

    void BeforeFrame(long long, float& dt) override {
        if (out_.frames == 0) firstFrame_ = bench::Clock::now();
        // The world Box2D's time is read from; a new one (a reset) starts from 0.
        const bv::PhysicsWorld* world = &bv::Runtime::Get().physics();
        if (world != world_) {
            world_ = world;
            box2dBefore_ = out_.box2d;
            box2d0_ = world->box2dSeconds();
        }
        dt = kFrame;
        counting_ = bv::GetAutoplayStats().volleysEnded >= 1;
        // Made before the frame's counts are read: the bench's own allocation is not the game's.
        if (counting_ && !window_) window_ = std::make_unique<bench::AllocWindow>();  // turns tracing on
        bench::gClassify = counting_;
        mallocs0_ = bench::Mallocs();
        apart0_ = bench::Apart();
        spills0_ = bench::Spills();
    }

    void AfterFrame(long long) override {
        ++out_.frames;
        lastFrame_ = bench::Clock::now();
        const bv::FrameTimes& t = bv::Runtime::Get().frameTimes();
        out_.physics += t.physicsMs * 0.001;
        out_.update += t.updateMs * 0.001;
        out_.box2d = box2dBefore_ + world_->box2dSeconds() - box2d0_;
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

    bench::Clock::time_point firstFrame_, lastFrame_;

private:
    PlayCount& out_;
    const bv::PhysicsWorld* world_ = nullptr;
    double box2d0_ = 0, box2dBefore_ = 0;
    bool counting_ = false;
    long long mallocs0_ = 0, apart0_ = 0, spills0_ = 0;
    std::unique_ptr<bench::AllocWindow> window_;
};

// An endless game has no end of its own: it is cut after this many frames.
constexpr long long kEndlessFrames = 20000;

// level 0: an endless game. `dataDir` empty: a fresh folder of the bench's own.
PlayCount PlayInProcess(int level, bool drawn, std::string dataDir = {}) {
    PlayCount out;
    bv::CommandLine o;
    o.headless = !drawn;
    o.autoplay = true;
    if (level > 0) {
        o.level = level;
    } else {
        o.endless = true;
        o.frames = kEndlessFrames;
    }
    o.seed = kSeed;
    o.seedGiven = true;
    o.dataDir = !dataDir.empty() ? std::move(dataDir)
                                 : bench::TempDir(drawn ? "bv-real-play-drawn" : "bv-real-play").string();
    if (drawn) {
        o.windowWidth = 540;
        o.windowHeight = 960;
        // BV_REAL_PLAY_WINDOW=WxH draws at another size (the caches grow with it).
        int w = 0, h = 0;
        if (const char* size = std::getenv("BV_REAL_PLAY_WINDOW"); size && std::sscanf(size, "%dx%d", &w, &h) == 2) {
            o.windowWidth = w;
            o.windowHeight = h;
        }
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
    bv::SetAutoplayTiming(true);
    const long long refused0 = bv::RenderDevice::refusedMeshes();
    Counter counter(out);
    // Box2D's step profile for the breakdown (headless only: the drawn run's
    // counts stay those of a plain game).
    bv::SetBox2DProfile(!drawn);
    const double cpu0 = bench::ThreadCpuNow();
    const auto wall0 = bench::Clock::now();
    out.exitCode = bv::RunApp(o, &counter);
    const auto wall1 = bench::Clock::now();
    out.cpu = bench::ThreadCpuNow() - cpu0;
    bv::SetBox2DProfile(false);
    counter.Stop();
    auto seconds = [](auto from, auto to) { return std::chrono::duration<double>(to - from).count(); };
    out.wall = seconds(wall0, wall1);
    if (out.frames > 0) {
        out.startup = seconds(wall0, counter.firstFrame_);
        out.framesWall = seconds(counter.firstFrame_, counter.lastFrame_);
        out.ending = seconds(counter.lastFrame_, wall1);
    }
    out.botCpu = bv::AutoplayThinkingSeconds();
    out.refusedMeshes = bv::RenderDevice::refusedMeshes() - refused0;
    if (drawn) out.caches = bv::RenderDevice::lastClosedCaches();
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
    if (r.caches.pages > 0 || r.caches.text > 0)
        std::printf("  held for drawing at the end: sprite copies %.1f MB (%d copies, %d pages), text %.1f MB,"
                    " decoded pictures %.1f MB\n",
                    static_cast<double>(r.caches.copies) / 1e6, r.caches.copiesMade, r.caches.pages,
                    static_cast<double>(r.caches.text) / 1e6, static_cast<double>(r.caches.pictures) / 1e6);
}

// Where the in-process headless run's wall time went.
void Breakdown(const PlayCount& r) {
    const double all = r.wall > 0 ? r.wall : 1;
    auto line = [all](const char* what, double s) {
        std::printf("    %-58s %7.3f s %5.1f %%\n", what, s, 100 * s / all);
    };
    const double box2d = std::min(r.box2d, r.physics);
    const double bot = std::min(r.botCpu, r.update);
    std::printf("  where the time goes (wall clock, in process; the bot by its thread's CPU time):\n");
    line("start-up (data folder, preferences, settings, the level)", r.startup);
    line("Box2D's own steps (its step profile)", box2d);
    line("the rest of the fixed steps (wrapper, shards, FixedUpdate)", r.physics - box2d);
    line("the bot's thinking", bot);
    line("the rest of each frame (scene updates, routines, UI, sound)", r.update - bot);
    line("between frames (frame loop, frame-times, the observer)", r.framesWall - r.physics - r.update);
    line("the end (summary, quitting, closing the preferences)", r.ending);
    line("all", r.wall);
}

// The game's own program, start to exit: wall seconds, CPU seconds, frames.
struct ProcessRun {
    double wall = 0, cpu = 0;
    int status = -1;
};

// `frames` > 0 stops it after that many frames (start and exit alone).
// With `stateTo`, the run prints its state at exit (--dump-state) into that file.
ProcessRun RunGameProcess(int level, const std::string& dataDir, int frames = 0, const std::string& stateTo = "") {
    const std::string levelText = std::to_string(level), seedText = std::to_string(kSeed);
    const char* exe = std::getenv("BV_GAME_EXE");
    std::vector<std::string> args = {exe && *exe ? exe : BV_EXE_PATH, "--headless", "--autoplay", "--level", levelText,
                                     "--seed", seedText, "--data-dir", dataDir};
    if (const char* extra = std::getenv("BV_GAME_ARGS")) {
        std::string word;
        for (const char* p = extra;; ++p) {
            if (*p && *p != ' ') {
                word += *p;
                continue;
            }
            if (!word.empty()) args.push_back(word);
            word.clear();
            if (!*p) break;
        }
    }
    if (frames > 0) {
        args.push_back("--frames");
        args.push_back(std::to_string(frames));
    }
    if (!stateTo.empty()) args.push_back("--dump-state");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, stateTo.empty() ? "/dev/null" : stateTo.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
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

// ---- the sweep: every level headless, each in a child process of its own

struct SweepGame {
    int level = 0;  // 0: endless
    pid_t pid = -1;
    int pipe = -1;
    std::string dataDir, traceFile;
    PlayCount count;
    bool ok = false;
};

std::string GameName(int level) { return level > 0 ? "level " + std::to_string(level) : "endless"; }

void StartSweepGame(SweepGame& g, const std::filesystem::path& work, bool tracing) {
    g.dataDir = (work / ("data-" + std::to_string(g.level))).string();
    std::filesystem::create_directories(g.dataDir);
    if (tracing) g.traceFile = (work / ("trace-" + std::to_string(g.level))).string();
    int fds[2];
    if (::pipe(fds) != 0) {
        std::perror("pipe");
        std::exit(1);
    }
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = fork();
    if (pid < 0) {
        std::perror("fork");
        std::exit(1);
    }
    if (pid == 0) {
        ::close(fds[0]);
        // The game's own log lines and the stacks go to the game's file (or nowhere).
        const int err = ::open(tracing ? g.traceFile.c_str() : "/dev/null", O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (err >= 0) {
            ::dup2(err, STDERR_FILENO);
            ::close(err);
        }
        const PlayCount r = PlayInProcess(g.level, false, g.dataDir);
        const char* p = reinterpret_cast<const char*>(&r);
        size_t left = sizeof r;
        while (left > 0) {
            const ssize_t n = ::write(fds[1], p, left);
            if (n <= 0) _exit(3);
            p += n;
            left -= static_cast<size_t>(n);
        }
        // Straight out: the parent's folders and files are not the child's to tidy.
        _exit(0);
    }
    ::close(fds[1]);
    g.pid = pid;
    g.pipe = fds[0];
}

void FinishSweepGame(SweepGame& g) {
    char* p = reinterpret_cast<char*>(&g.count);
    size_t got = 0;
    while (got < sizeof g.count) {
        const ssize_t n = ::read(g.pipe, p + got, sizeof g.count - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    ::close(g.pipe);
    int status = 0;
    waitpid(g.pid, &status, 0);
    g.ok = got == sizeof g.count && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    std::error_code ec;
    std::filesystem::remove_all(g.dataDir, ec);
}

double PerFrame(const PlayCount& r) {
    return static_cast<double>(r.play) / static_cast<double>(std::max(1LL, r.counted));
}

int Sweep(int first, int last, bool endless) {
    const bool tracing = std::getenv("BV_ALLOC_TRACE") != nullptr;
    int jobs = 3;
    if (const char* j = std::getenv("BV_JOBS")) jobs = std::max(1, std::atoi(j));
    const std::filesystem::path work = bench::TempDir("bv-real-play-sweep");
    std::vector<SweepGame> games;
    auto add = [&games](int level) {
        games.emplace_back();
        games.back().level = level;
    };
    for (int level = first; level <= last; ++level) add(level);
    if (endless) add(0);
    std::printf("Headless real play after the first volley, seed %llu, %zu games, %d at a time\n",
                static_cast<unsigned long long>(kSeed), games.size(), jobs);
    std::printf("%-10s %7s %7s %7s %8s %8s %6s %10s\n", "game", "frames", "counted", "allocs", "per frame",
                "frames>0", "first", "exit code");
    size_t next = 0, done = 0;
    std::vector<size_t> running;
    int failed = 0, allocating = 0;
    long long sum = 0, sumCounted = 0;
    const SweepGame* worst = nullptr;
    // Printed in order: a game's line waits for those before it.
    auto print = [&](SweepGame& g) {
        const PlayCount& r = g.count;
        if (!g.ok) {
            ++failed;
            std::printf("%-10s the game's process failed\n", GameName(g.level).c_str());
        } else {
            std::printf("%-10s %7lld %7lld %7lld %8.3f %8lld %6lld %10d\n", GameName(g.level).c_str(), r.frames,
                        r.counted, r.play, PerFrame(r), r.framesAllocating, r.firstAllocatingFrame, r.exitCode);
            sum += r.play;
            sumCounted += r.counted;
            if (r.play > 0) ++allocating;
            if (r.play > 0 && (!worst || PerFrame(r) > PerFrame(worst->count))) worst = &g;
            if (r.exitCode != 0 || r.counted == 0) ++failed;
        }
        if (tracing) {
            std::fflush(stdout);
            std::ifstream in(g.traceFile, std::ios::binary);
            const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            std::fprintf(stderr, "=== %s\n%s", GameName(g.level).c_str(), text.c_str());
            std::fflush(stderr);
        }
    };
    size_t printed = 0;
    while (done < games.size()) {
        while (running.size() < static_cast<size_t>(jobs) && next < games.size()) {
            StartSweepGame(games[next], work, tracing);
            running.push_back(next++);
        }
        // The oldest first: the lines come out in order.
        const size_t i = running.front();
        running.erase(running.begin());
        FinishSweepGame(games[i]);
        ++done;
        while (printed < done) print(games[printed++]);
    }
    std::printf("%d of %zu games allocate after their first volley; %lld calls over %lld frames", allocating,
                games.size(), sum, sumCounted);
    if (worst) std::printf("; the most a frame: %s, %.5f", GameName(worst->level).c_str(), PerFrame(worst->count));
    std::printf("\n");
    if (failed > 0) std::printf("%d games did not play through\n", failed);
    bench::Figure("allocs_per_frame_real_play_headless_all_levels", worst ? PerFrame(worst->count) : 0);
    bench::Figure("allocs_real_play_headless_all_levels_sum", static_cast<double>(sum));
    bench::Figure("levels_allocating_real_play_headless", allocating);
    return failed > 0 ? 1 : 0;
}

// The "frame" of a --dump-state file (0: none).
long long FramesInState(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return 0;
    std::string text;
    char buffer[65536];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) text.append(buffer, n);
    std::fclose(f);
    const size_t at = text.find("\"frame\":");
    return at == std::string::npos ? 0 : std::atoll(text.c_str() + at + 8);
}

}  // namespace

int main(int argc, char** argv) {
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    bench::InitSpillClassifier();
    if (argc > 1 && std::string(argv[1]) == "sweep") {
        bench::gApartWhile = &bv::AutoplayThinking;
        bench::PrintMachine("frames (allocations counted at malloc)");
        bv::Resources::SetTextDir(bv::DefaultAssetsDir() / "levels");
        const int shipped = bv::ShippedLevelCount();
        const int first = argc > 2 ? std::clamp(std::atoi(argv[2]), 1, std::max(1, shipped)) : 1;
        const int last = argc > 3 ? std::clamp(std::atoi(argv[3]), first, std::max(1, shipped)) : shipped;
        // The endless game comes with the whole sweep (no range given).
        return Sweep(first, last, argc <= 2);
    }
    const int level = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
    bench::gApartWhile = &bv::AutoplayThinking;
    bench::PrintMachine("wall clock (the game's program) and thread CPU time (in process)");
    std::printf("Level %d played by the bot through the game's own loop, seed %llu\n", level,
                static_cast<unsigned long long>(kSeed));
    const std::string only = argc > 2 ? argv[2] : "";
    const PlayCount headless = only == "drawn" ? PlayCount{} : PlayInProcess(level, false);
    if (only != "drawn") {
        Report("headless", headless);
        Breakdown(headless);
    }
    const PlayCount drawn = only == "headless" ? PlayCount{} : PlayInProcess(level, true);
    if (only != "headless") {
        const char* size = std::getenv("BV_REAL_PLAY_WINDOW");
        const std::string what = std::string("drawn, ") + (size ? size : "540x960") + ", software renderer";
        Report(what.c_str(), drawn);
    }
    if (!only.empty()) return 0;

    // The program's files into the page cache first (untimed), then five
    // timed runs; the median of their speeds. Then start and exit alone.
    std::vector<double> speeds, cpuSpeeds, startWall, startCpu;
    double gameSeconds = static_cast<double>(headless.frames) * kFrame;
    constexpr int kWarm = 1, kTimed = 5, kStarts = 5;
    for (int i = 0; i < kWarm + kTimed + kStarts; ++i) {
        const bool whole = i < kWarm + kTimed;
        const std::filesystem::path dir = bench::TempDir("bv-real-play-process");
        // The untimed run also tells how long the program's own game is
        // (another build may play the seed differently).
        const std::string state = i < kWarm ? (dir / "state.json").string() : "";
        std::filesystem::create_directories(dir / "data");
        const ProcessRun run = RunGameProcess(level, (dir / "data").string(), whole ? 0 : 1, state);
        if (run.status != 0 || run.wall <= 0) {
            std::fprintf(stderr, "real_play_bench: the game's program ended with status %d\n", run.status);
            return 1;
        }
        if (i < kWarm) {
            const long long frames = FramesInState(state);
            if (frames <= 0) {
                std::fprintf(stderr, "real_play_bench: the game's program printed no frame count\n");
                return 1;
            }
            if (frames != headless.frames)
                std::printf("  the game's program plays %lld frames (in process: %lld)\n", frames, headless.frames);
            gameSeconds = static_cast<double>(frames) * kFrame;
            continue;
        }
        if (!whole) {
            startWall.push_back(run.wall);
            startCpu.push_back(run.cpu);
            continue;
        }
        std::printf("  the game's program: %.3f s wall, %.3f s CPU for %.1f s of play\n", run.wall, run.cpu,
                    gameSeconds);
        speeds.push_back(gameSeconds / run.wall);
        cpuSpeeds.push_back(gameSeconds / std::max(run.cpu, 1e-6));
    }
    const bench::Spread sw = bench::Summarise(startWall), sc = bench::Summarise(startCpu);
    std::printf("  the game's program, start and exit alone (one frame): %.3f s wall (min %.3f), %.3f s CPU\n",
                sw.median, sw.min, sc.median);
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
    bench::Figure("headless_x_realtime_level200_by_cpu", c.median);
    bench::Figure("process_start_exit_s", sw.median);
    bench::Figure("bot_share_level200", botShare);
    return 0;
}
