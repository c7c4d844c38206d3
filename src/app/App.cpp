#include "app/App.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app/Autoplay.h"
#include "app/FrameTimesFile.h"
#include "app/InputScript.h"
#include "app/StateDump.h"
#include "platform/audio/Audio.h"
#include "platform/engine/FrameLoop.h"
#include "platform/engine/Log.h"
#include "platform/physics/StepPool.h"
#include "platform/engine/Resources.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/StateProbe.h"
#include "platform/net/WebClient.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/render/Display.h"
#include "platform/render/Screen.h"
#include "platform/services/Analytics.h"
#include "platform/services/AnalyticsUpload.h"
#include "platform/services/Clock.h"
#include "platform/services/RemoteConfig.h"
#include "platform/services/Settings.h"
#include "scenes/GameScenes.h"
#include "services/CloudBackup.h"
#include "services/RemoteSettingsHandler.h"

namespace bv {
namespace {

// Headless runs without --frames or --autoplay stop after this many frames
// (ten seconds of game time) so a bare run can never hang.
constexpr long long kDefaultHeadlessFrames = 600;
constexpr float kHeadlessFrameSeconds = 1.0f / 60.0f;
// A bot run ends with its level; this bound only stops a run that cannot end.
constexpr long long kAutoplayFrameCap = 60LL * 60 * 90;
// A bot run that ends with its level and takes a picture leaves the end panel up this long.
constexpr int kEndPanelFrames = 90;

std::filesystem::path DefaultDataDir() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::filesystem::path(xdg) / "brickvolley";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".local" / "share" / "brickvolley";
    return std::filesystem::current_path() / "brickvolley-data";
}

// A phone narrower than 9:16 lays out on its own shape (the screens widen
// their view to fit); a wider window keeps a 9:16 frame with black bars.
void FitWindow(int w, int h, DisplayConfig& display) {
    display.width = w;
    display.height = h;
    Display::FitLogical(w, h, display.logicalWidth, display.logicalHeight);
}

// What the loop and the tear-down share outlives RunApp's frame: in a browser
// page the frames run after RunApp's caller has gone (see FrameLoop.h).
struct Session {
    CommandLine options;
    InputScript script;
    FrameTimesFile frameTimes;
    long long frameLimit = -1;
    long long frame = 0;
    std::chrono::steady_clock::time_point last = std::chrono::steady_clock::now();
};

int Fail(int code, const std::string& reason) {
    std::fprintf(stderr, "brickvolley: %s\n", reason.c_str());
    return code;
}

}  // namespace

int RunApp(const CommandLine& options, FrameObserver* observer) {
    // Initialization
    std::filesystem::path dataDir = options.dataDir.empty() ? DefaultDataDir() : std::filesystem::path(options.dataDir);
    std::error_code ec;
    std::filesystem::create_directories(dataDir, ec);
    if (ec) return Fail(2, "cannot create the data folder " + dataDir.string() + ": " + ec.message());
    if (!options.levelsDir.empty() && !std::filesystem::is_directory(options.levelsDir))
        return Fail(2, "--levels: no such folder " + options.levelsDir);

    if (!options.now.empty()) {
        if (auto moment = bv::Clock::Parse(options.now)) bv::Clock::StartAt(*moment);
    }

    auto session = std::make_shared<Session>();
    session->options = options;
    if (!options.inputScript.empty()) {
        std::string error;
        if (!session->script.Load(options.inputScript, error)) return Fail(2, error);
    }

    if (!options.frameTimes.empty()) {
        std::string error;
        if (!session->frameTimes.Open(options.frameTimes, error)) return Fail(2, error);
    }

    // Before the first level reserves its physics worlds.
    SetPhysicsThreads(options.physicsThreads.value_or(0));
    const bool headless = options.headless || !Display::Available();
    RuntimeConfig config;
    config.headless = headless;
    config.seed = options.seedGiven ? options.seed
                                    : static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    config.dataDir = dataDir;
    config.levelsDir = options.levelsDir;
    Runtime& runtime = Runtime::Get();
    runtime.Boot(config);
    PlayerPrefs::Instance().Open(dataDir);
    Settings::Instance().Load(Resources::assetsDir() / "config" / "settings.json");
    // The player's own set-up (a service address, a CA file) without touching the game's files.
    Settings::Instance().Overlay(dataDir / "settings.json");
    // Headless runs replay the same for a seed: web answers arrive a fixed number of frames after the request.
    // A stalled service may hold one frame only so long: then its answer is a time-out.
    if (headless) {
        const float wait = std::clamp(Settings::Instance().GetFloat("webService.headlessWaitSeconds", 2.0f), 0.01f,
                                      WebRequestOptions::kMaxTimeoutSeconds);
        WebClient::Instance().SetDeliveryFrames(Settings::Instance().GetInt("webService.headlessDeliveryFrames", 30),
                                                std::chrono::milliseconds(std::lround(wait * 1000.0f)));
    }
    Analytics::Instance().Open(dataDir);
    RemoteSettingsHandler::DeclareRemoteKeys();
    // The upload first: its stream id names this install on every settings fetch.
    AnalyticsUpload::Instance().Start(dataDir, Settings::Instance());
    RemoteConfig::Instance().SetInstallId(AnalyticsUpload::Instance().stream());
    RemoteConfig::Instance().Start(dataDir, Settings::Instance());
    CloudBackup::Instance().Start(dataDir, Settings::Instance());

    Audio::Init(headless);
    DisplayConfig display;
    display.headless = headless;
    if (options.gallery) {
        // The review sheet is dense: a full-resolution frame keeps it sharp.
        display.width = 1080;
        display.height = 1920;
    }
    if (options.windowWidth && options.windowHeight) FitWindow(*options.windowWidth, *options.windowHeight, display);
    if (!Display::Open(display) && !headless) {
        Log::Warning("APP", "no window could be opened; running headless");
        display.headless = true;
        Display::Open(display);
    }

    RegisterGameScenes();
    SetStateProbe([] { return DumpState(); });
    // With a frame budget the bot plays level after level; without one it
    // plays the chosen level to its end.
    // With a picture to take, the end panel stays up until its stars have come in.
    if (options.autoplay) StartAutoplay(options.frames.has_value(), options.screenshot.empty() ? 0 : kEndPanelFrames);
    StartGame({options.level, options.autoplay, options.gallery, options.endless});

    if (options.frames) session->frameLimit = *options.frames;
    else if (Display::headless()) session->frameLimit = options.autoplay ? kAutoplayFrameCap : kDefaultHeadlessFrames;

    // Main game loop
    auto frame = [session, observer] {
        Runtime& runtime = Runtime::Get();
        Session& s = *session;
        if (runtime.quitRequested() || (s.frameLimit >= 0 && s.frame >= s.frameLimit)) return false;
        if (!Display::headless()) {
            // A hidden window stops the game: idle instead of spinning.
            if (Display::hidden()) Display::WaitForEvent(100);
            Display::PollEvents();
        }
        s.script.QueueFrame(s.frame);
        float dt = kHeadlessFrameSeconds;
        if (!Display::headless()) {
            auto now = std::chrono::steady_clock::now();
            dt = std::chrono::duration<float>(now - s.last).count();
            s.last = now;
        }
        if (observer) observer->BeforeFrame(s.frame, dt);
        runtime.Frame(dt);
        if (observer) observer->AfterFrame(s.frame);
        s.frameTimes.Write(s.frame, runtime.frameTimes());
        ++s.frame;
        return true;
    };

    // De-initialization
    auto finish = [session] {
        Runtime& runtime = Runtime::Get();
        const CommandLine& options = session->options;
        int code = runtime.exitCode();
        if (!options.screenshot.empty() && !Display::SaveScreenshot(options.screenshot) && code == 0) code = 1;
        // Times that never reached the file must not pass for a measured run.
        if (std::string error; !session->frameTimes.Close(error)) {
            std::fprintf(stderr, "brickvolley: %s\n", error.c_str());
            if (code == 0) code = 1;
        }
        runtime.Quit();
        if (options.summary) std::printf("%s", RunSummary(options.screenshot, code == 1 ? 1 : 0).c_str());
        if (options.dumpState) std::printf("%s\n", DumpState().c_str());
        if (code != 0 && !runtime.exitReason().empty())
            std::fprintf(stderr, "brickvolley: %s\n", runtime.exitReason().c_str());
        Display::Close();
        Audio::Shutdown();
        RemoteConfig::Instance().Stop();
        AnalyticsUpload::Instance().Stop();
        CloudBackup::Instance().Stop();
        runtime.Reset();
        PlayerPrefs::Instance().Close();
        Log::FlushRepeats();
        SetStateProbe(nullptr);
        return code;
    };
    return RunFrameLoop(!Display::headless(), std::move(frame), std::move(finish));
}

}  // namespace bv
