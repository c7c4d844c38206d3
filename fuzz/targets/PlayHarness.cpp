/*
 * Runs the game's play screen without a window and judges the state it leaves behind. One shared
 * harness owns a scratch folder for level texts; Open rebuilds the runtime and brings the scene
 * up, Step and Fire drive it through frames and queued pointer events, and Close puts runtime,
 * statics and preferences back. Level texts and prepared keys have to be in place before the scene
 * loads. The free functions at the end read the controller and its static record pointers, and
 * return the first broken rule as text or an empty string.
 */
#include "targets/PlayHarness.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include "actors/BallControll.h"
#include "actors/ObjectPooler.h"
#include "actors/PoolerManager.h"
#include "board/PlayGameControll.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Input.h"
#include "platform/engine/Resources.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/SceneManager.h"
#include "platform/prefs/PlayerPrefs.h"
#include "profile/AppInitInfo.h"
#include "scenes/GameScenes.h"
#include "scenes/SceneIndex.h"
#include "screens/BackDeviceGame.h"
#include "turn/ControlEndgame.h"
#include "turn/EndPanels.h"

namespace bv::fuzz {
namespace {

// The frame time is fixed rather than measured, so 90 frames are 1.5 seconds of game time on a
// fast or a slow machine and an input plays out alike.
constexpr float kFrame = 1.0f / 60.0f;

void QueuePointer(PointerPhase phase, float x, float y) {
    Runtime::Get().QueueInput(InputEvent::PointerAt(phase, {x, y}, true));
}

}  // namespace

PlayHarness& PlayHarness::Instance() {
    static PlayHarness harness;
    return harness;
}

// mkdtemp fills in the six X characters inside the string's own buffer, so root_ is taken from
// pattern after the call. An unset or empty TMPDIR falls back to /tmp. The unique folder keeps
// fuzzers running side by side from overwriting each other's levels.
PlayHarness::PlayHarness() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/bv-fuzz-XXXXXX";
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed for " + pattern);
    root_ = pattern;
    std::filesystem::create_directories(root_ / "levels");
    std::filesystem::create_directories(root_ / "data");
}

// The error_code form is used because an exception leaving a destructor would end the process.
PlayHarness::~PlayHarness() {
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
}

void PlayHarness::Write(const std::string& name, std::string_view text) {
    // Most inputs leave one of the two files as the last input had it: a
    // file's write is a good part of an input's cost.
    std::string& last = written_[name];
    // The existence check matters on a name's first use: the lookup above has just made an empty
    // entry, so an empty text would match it although no file was written yet.
    if (last == text && std::filesystem::exists(root_ / "levels" / name)) return;
    last = std::string(text);
    std::ofstream(root_ / "levels" / name, std::ios::binary | std::ios::trunc).write(text.data(),
                                                                                   static_cast<std::streamsize>(text.size()));
}

// These statics outlast a single run of the scene, so a win flag, score or end position left by
// one input would otherwise colour the next.
void PlayHarness::ResetStatics() {
    PlayGameControll::ResetStatics();
    AppInitInfo::ResetToProcessStart();
    EndPanels::Reset();
    ControlEndgame::win = false;
    ControlEndgame::score = 0;
    BackDeviceGame::status = 0;
    BallControll::posEnd = {0, -5.6f};
}

// The order matters. Old state goes first, then Boot runs with a fixed seed so that an input can
// be replayed. `prepare` comes after DeleteAll, which would wipe its keys, and before InitInfo and
// the scene load. The pointer is read after two frames, when the screen has had time to come up or
// refuse.
PlayGameControll* PlayHarness::Open(int level, void (*prepare)()) {
    Runtime& runtime = Runtime::Get();
    runtime.Reset(/*keepEmptyWorld=*/true);
    ResetStatics();
    RuntimeConfig config;
    config.headless = true;
    config.seed = 1;
    config.dataDir = root_ / "data";
    runtime.Boot(config);
    // The in-memory store: nothing of an earlier input may resume here.
    PlayerPrefs::Instance().DeleteAll();
    if (prepare) prepare();
    Resources::SetTextDir(root_ / "levels");
    RegisterGameScenes();
    AppInitInfo::InitInfo();
    PlayGameControll::levelPlaying = level;
    SceneManager::LoadScene(scenes::kPlay);
    Step(2);
    return PlayGameControll::instane;
}

bool PlayHarness::Refused() const { return Runtime::Get().exitCode() == 3; }

void PlayHarness::Step(int frames) {
    for (int i = 0; i < frames; ++i) Runtime::Get().Frame(kFrame);
}

// A frame runs after each event, so press, drag and release are seen in separate frames, as with a
// real finger, and not as one burst.
void PlayHarness::Fire(float towardsX, float towardsY) {
    QueuePointer(PointerPhase::Down, 0.0f, 0.0f);
    Step(1);
    QueuePointer(PointerPhase::Drag, towardsX, towardsY);
    Step(1);
    QueuePointer(PointerPhase::Up, towardsX, towardsY);
    Step(1);
}

void PlayHarness::Close() {
    Runtime::Get().Reset(/*keepEmptyWorld=*/true);
    ResetStatics();
    PlayerPrefs::Instance().DeleteAll();
}

std::string RecordBroken(const PlayGameControll& c) {
    const std::vector<int>* keys = PlayGameControll::keysDim;
    const std::vector<int>* values = PlayGameControll::valuesDim;
    if (!keys || !values) return "the level record is missing";
    // Addresses are compared, not contents: equal lists in another controller would still mean
    // that the statics point to the wrong record.
    if (keys != &c.keys || values != &c.values) return "the record statics name other lists than the controller's";
    // Surplus numbers pass, but a cell without a number does not: 5 codes with 4 numbers is
    // reported.
    if (values->size() < keys->size())
        return "the record has " + std::to_string(values->size()) + " numbers for " + std::to_string(keys->size()) +
               " cells";
    return "";
}

std::string ScreenBroken(const PlayGameControll& c) {
    if (c.score < 0) return "negative score " + std::to_string(c.score);
    if (c.maxScore < 0) return "negative maximum score " + std::to_string(c.maxScore);
    if (!std::isfinite(c.posBallFirst.x) || !std::isfinite(c.posBallFirst.y)) return "the launch point is not finite";
    PoolerManager* pools = PoolerManager::Instance;
    if (pools && pools->ballPooler) {
        for (GameObject* go : pools->ballPooler->PooledObjects) {
            if (!go->activeInHierarchy()) continue;
            const Vector3 p = go->transform().position();
            if (!std::isfinite(p.x) || !std::isfinite(p.y)) return "a ball left the finite world";
        }
    }
    return "";
}

std::string SaveRoundTripBroken(const PlayGameControll& c, const std::string& codes, const std::string& numbers) {
    // Parsing into the probe can repoint the statics, so the live values are taken before it
    // exists and put back before the comparison. Otherwise they could be left pointing into a
    // local object that is gone on return.
    std::vector<int>* liveKeys = PlayGameControll::keysDim;
    std::vector<int>* liveValues = PlayGameControll::valuesDim;
    const int liveMax = PlayGameControll::brickNumMax;
    PlayGameControll probe;
    probe.valueData = {codes, numbers};
    probe.GetDataKeys();
    probe.GetDataValues();
    PlayGameControll::keysDim = liveKeys;
    PlayGameControll::valuesDim = liveValues;
    PlayGameControll::brickNumMax = liveMax;
    if (!liveKeys || !liveValues) return "no record to compare the save with";

    // The save holds cells from the bottom row of the grid up; below the start
    // position, an empty row per row of rise.
    const long long first = static_cast<long long>(c.slAdvance) * 9;
    const long long cells = static_cast<long long>(liveKeys->size());
    // With slAdvance 2, `first` is 18, so 99 live cells must give 81 saved ones. With slAdvance -1
    // it is -9, so 108 are expected, the first nine of them empty. A `first` beyond the end gives
    // 0.
    const long long expected = cells > first ? cells - first : 0;
    if (static_cast<long long>(probe.keys.size()) != expected || static_cast<long long>(probe.values.size()) != expected)
        return "the save holds " + std::to_string(probe.keys.size()) + " codes and " +
               std::to_string(probe.values.size()) + " numbers, not " + std::to_string(expected);
    for (long long i = 0; i < expected; ++i) {
        const long long cell = first + i;
        // A cell below the grid counts as 0/0. The key needs no upper check, because first +
        // expected equals the number of live keys whenever the loop runs; the separate number list
        // has its own length and is checked.
        const int key = cell < 0 ? 0 : (*liveKeys)[static_cast<size_t>(cell)];
        const int value = cell < 0 || cell >= static_cast<long long>(liveValues->size())
                              ? 0
                              : (*liveValues)[static_cast<size_t>(cell)];
        if (probe.keys[static_cast<size_t>(i)] != key || probe.values[static_cast<size_t>(i)] != value)
            return "saved cell " + std::to_string(i) + " reads back as " + std::to_string(probe.keys[i]) + "/" +
                   std::to_string(probe.values[i]) + ", not " + std::to_string(key) + "/" + std::to_string(value);
    }
    return "";
}

}  // namespace bv::fuzz
