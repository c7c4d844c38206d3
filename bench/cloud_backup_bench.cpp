// What the cloud backup costs a frame. The store tells the uploader of each
// write, so a frame with nothing due reads nothing; once a minute at most a
// backup is due: a snapshot of every progress key (the saved board
// included), the state file written and synced, the request posted. Both run
// in the frame loop. The profile: 400 levels with stars, every skin, and a
// saved game whose two board texts are 4 KB each (a long level) or 300 KB
// each (far beyond any shipped level).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/net/WebClient.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/services/Settings.h"
#include "profile/ProgressSnapshot.h"
#include "services/CloudBackup.h"

namespace {

using namespace bv;

struct Profile {
    std::filesystem::path dir;
    explicit Profile(std::size_t boardBytes = 300 * 1024) {
        std::string pattern = "/tmp/bv-cloud-bench-XXXXXX";
        dir = mkdtemp(pattern.data());
        PlayerPrefs& p = PlayerPrefs::Instance();
        p.Open(dir);
        p.SetInt("b", 401);
        for (int level = 1; level <= 400; ++level) p.SetInt(std::to_string(level), level % 4);
        p.SetString("have_ball_skin", "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15");
        p.SetInt("brick_number", 123456);
        std::string board;
        while (board.size() < boardBytes) board += "10,";
        board += "0";
        p.SetInt("j", 1);
        p.SetString("h", board);
        p.SetString("i", board);
    }
    ~Profile() {
        PlayerPrefs::Instance().Close();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

// The snapshot a due backup takes, for a saved board of state.range(0) bytes a text.
void BM_SnapshotWhenDue(benchmark::State& state) {
    Profile profile(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        const snapshot::Snapshot s = CloudBackup::TakeSnapshot(PlayerPrefs::Instance(), 1);
        benchmark::DoNotOptimize(snapshot::ToText(s).size());
    }
}
BENCHMARK(BM_SnapshotWhenDue)->Arg(4 * 1024)->Arg(300 * 1024)->Unit(benchmark::kMicrosecond);

// The whole step that takes a backup: the snapshot, the state file written
// and synced (so a crash resends it), the request posted.
void BM_StepThatTakesABackup(benchmark::State& state) {
    Profile profile(static_cast<std::size_t>(state.range(0)));
    Settings settings;
    settings.LoadText(R"({"cloudBackup":{"address":"https://127.0.0.1:9","minIntervalSeconds":1}})", "bench settings");
    WebClient client;
    CloudBackup backup;
    backup.Start(profile.dir, settings, client, false);
    double now = 0;
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        while (backup.inFlight()) client.Poll();  // refused: nothing listens on port 9
        backup.Stop();
        std::filesystem::remove(profile.dir / CloudBackup::kStateFileName);
        backup.Start(profile.dir, settings, client, false);  // a changed store, nothing written down
        PlayerPrefs::Instance().SetInt("brick_number", ++n);
        now += 1000;
        state.ResumeTiming();
        backup.Step(now);
    }
    backup.Stop();
}
BENCHMARK(BM_StepThatTakesABackup)->Arg(4 * 1024)->Arg(300 * 1024)->Unit(benchmark::kMicrosecond);

void BM_StepWithNothingDue(benchmark::State& state) {
    Profile profile;
    Settings settings;
    settings.LoadText(R"({"cloudBackup":{"address":"https://127.0.0.1:9"}})", "bench settings");
    WebClient client;
    CloudBackup backup;
    backup.Start(profile.dir, settings, client, false);
    backup.SetEnabled(false);  // looks at the store, sends nothing
    backup.Step(0.0);
    const double now = 0.5;  // the next look is a second away
    for (auto _ : state) backup.Step(now);
    backup.Stop();
}
BENCHMARK(BM_StepWithNothingDue);

}  // namespace

BENCHMARK_MAIN();
