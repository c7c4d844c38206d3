// What the analytics upload costs a frame. The uploader runs in the frame loop,
// so the step that builds and posts a batch (up to 200 events read from the
// queued file) must stay far below a 16.7 ms frame; the step of an ordinary
// frame, with nothing due, should cost next to nothing. The requests go to a
// loopback port where nothing listens: the cost of the network is the web
// client's, not measured here.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/engine/Runtime.h"
#include "platform/net/WebClient.h"
#include "platform/services/Analytics.h"
#include "platform/services/AnalyticsUpload.h"
#include "platform/services/Settings.h"

namespace {

using namespace bv;

constexpr int kQueuedEvents = 20000;

int DeadPort() {
    int port = 9;
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
        port = ntohs(addr.sin_port);
    if (fd >= 0) ::close(fd);
    return port;
}

struct Queue {
    std::filesystem::path dir;
    Settings settings;

    Queue() {
        std::string pattern = "/tmp/bv-upload-bench-XXXXXX";
        dir = mkdtemp(pattern.data());
        Analytics sink;
        sink.Open(dir);
        for (int i = 0; i < kQueuedEvents; ++i) sink.LogEvent("game_win_level", {{"level_number", std::int64_t{i}}});
        settings.LoadText("{\"app\":{\"packageId\":\"com.brickvolley.game\"},\"analytics\":{\"uploadAddress\":"
                          "\"http://127.0.0.1:" + std::to_string(DeadPort()) + "/analytics/batch\"}}",
                          "bench settings");
    }
    ~Queue() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

void BM_StepThatSendsABatch(benchmark::State& state) {
    Queue queue;
    WebClient client;
    AnalyticsUpload up;
    up.Start(queue.dir, queue.settings, client, false);
    double now = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        while (up.inFlight()) client.Poll();  // the refusal comes back; the batch stays queued
        now = up.nextAttemptAt() + 1.0;
        state.ResumeTiming();
        up.Step(now);
        benchmark::DoNotOptimize(up.inFlight());
    }
    state.counters["events_per_batch"] = static_cast<double>(AnalyticsUpload::kMaxBatchEvents);
}
BENCHMARK(BM_StepThatSendsABatch)->Unit(benchmark::kMicrosecond);

void BM_StepWithNothingDue(benchmark::State& state) {
    Queue queue;
    WebClient client;
    AnalyticsUpload up;
    up.Start(queue.dir, queue.settings, client, false);
    up.Step(0.0);  // a batch goes out and fails: the next attempt waits
    while (up.inFlight()) client.Poll();
    const double now = 0.5;
    for (auto _ : state) up.Step(now);
}
BENCHMARK(BM_StepWithNothingDue);

}  // namespace

BENCHMARK_MAIN();
