// The real game executable uploads its analytics to the real service over
// HTTPS, trusting the service's own authority through the player's
// settings.json; killed with SIGKILL again and again while it plays, it
// neither loses nor doubles an event.
#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fcntl.h>

#include <chrono>
#include <fstream>
#include <map>
#include <random>
#include <thread>

#include "platform/net/WebClient.h"
#include "platform/services/Analytics.h"
#include "platform/services/AnalyticsUpload.h"
#include "platform/services/Settings.h"
#include "support/RuntimeFixture.h"
#include "support/ServiceProcess.h"

// Plays the game as a child process against a live service, kills it in four rounds, finishes the
// upload in this process and then compares the service's records with the event file on disk. That
// file ties the steps together: it is filled with 600 events first, outlives each kill and is read
// to its end by the last session. An event's sequence number is the byte offset of its line, so a
// lost event shows as a missing key and a doubled one as an extra record.
extern char** environ;

namespace bv {
namespace {

using Json = nlohmann::json;

pid_t SpawnGame(const std::vector<std::string>& args) {
    // posix_spawn takes pointers to writable characters, so the arguments are copied. The copies
    // must outlive argv, which only points into them, and a null pointer ends the list.
    std::vector<std::string> copy = args;
    std::vector<char*> argv;
    std::string exe = BV_EXE_PATH;
    argv.push_back(exe.data());
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    // Failure is returned as -1 and the caller must check it before calling kill: kill(-1,
    // SIGKILL) would signal every process this user may signal.
    if (posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

class GameUploadTest : public test::RuntimeFixture {};

TEST_F(GameUploadTest, TheGameKilledWhilePlayingNeitherLosesNorDoublesAnEvent) {
    test::TempDataDir serviceDir;
    test::ServiceProcess service;
    ASSERT_TRUE(service.Start(serviceDir.path())) << service.readyLine();
    const auto dir = dataDir();
    const std::string address = service.httpsBase() + "/analytics/batch";
    {
        std::ofstream(dir / "settings.json")
            << Json({{"analytics", {{"uploadAddress", address}}},
                     {"webService", {{"caFile", service.caFile().string()}}}})
                   .dump();
        // Events of earlier sessions, still waiting to go.
        Analytics history;
        // The scope ends this object's life before the first game starts on the same folder.
        ASSERT_TRUE(history.Open(dir));
        for (int i = 0; i < 600; ++i) history.LogEvent("game_play_level", {{"level_number", std::int64_t{i % 40}}});
    }

    std::mt19937 random(7);
    httplib::Client admin(service.httpBase());
    // One stored event is one line, so counting newlines counts events. A request without an
    // answer counts as 0.
    auto storedCount = [&] {
        auto r = admin.Get("/admin/analytics.jsonl");
        return r ? std::count(r->body.begin(), r->body.end(), '\n') : 0;
    };
    for (int round = 0; round < 4; ++round) {
        // A million frames keep the game playing until the kill arrives.
        const pid_t game = SpawnGame({"--headless", "--autoplay", "--level", "1", "--frames", "1000000", "--seed",
                                      std::to_string(round + 1), "--data-dir", dir.string()});
        ASSERT_GT(game, 0);
        // Until the game has got something through, then a little longer.
        const auto before = storedCount();
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // Ends when the stored count changes or after 20 seconds. The extra wait of 0 to 299 ms
        // then moves the kill to a different point of play and upload in each round.
        while (storedCount() == before && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::this_thread::sleep_for(std::chrono::milliseconds(random() % 300));
        kill(game, SIGKILL);
        int status = 0;
        // Waiting also makes sure the old process is gone before the next round opens the same
        // data folder.
        waitpid(game, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "round " << round << ": the game ended by itself";
    }
    EXPECT_GT(storedCount(), 0);

    // A last session here sends what is left.
    Settings settings;
    settings.Load(Settings::DefaultPath());
    // Overlay comes after Load so that the test's upload address and caFile are laid over the
    // default settings.
    settings.Overlay(dir / "settings.json");
    WebClient client;
    AnalyticsUpload up;
    up.Start(dir, settings, client, false);
    double now = 0.0;
    std::error_code ec;
    // The size can be read once, because the last game is dead and nothing here logs more events.
    const auto size = std::filesystem::file_size(dir / Analytics::kFileName, ec);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Done when no request is open and the confirmed offset has reached the file's size. Each turn
    // moves the uploader's clock by 1.0 while only about a millisecond passes.
    while ((up.inFlight() || up.confirmedOffset() < size) && std::chrono::steady_clock::now() < until) {
        client.Poll();
        up.Step(now += 1.0);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(up.confirmedOffset(), size);

    std::map<std::uint64_t, std::string> file;
    {
        std::ifstream in(dir / Analytics::kFileName, std::ios::binary);
        std::string line;
        std::uint64_t offset = 0;
        while (std::getline(in, line)) {
            const Json j = Json::parse(line, nullptr, false);
            if (j.is_object() && j.contains("event")) file[offset] = j["event"].get<std::string>();
            // The 1 is the newline that getline removes: a line of 40 bytes at offset 0 puts the
            // next at 41. A line that does not parse gets no entry but still moves the offset.
            offset += line.size() + 1;
        }
    }
    std::map<std::uint64_t, std::string> stored;
    auto r = admin.Get("/admin/analytics.jsonl");
    ASSERT_TRUE(r);
    std::size_t lines = 0, pos = 0;
    while (pos < r->body.size()) {
        const auto nl = r->body.find('\n', pos);
        const Json e = Json::parse(r->body.substr(pos, nl - pos));
        EXPECT_EQ(e["stream"], up.stream());
        stored[e["seq"].get<std::uint64_t>()] = e["event"].get<std::string>();
        ++lines;
        pos = nl + 1;
    }
    // The map would merge two records with the same sequence number, so the raw line count is what
    // reveals a doubled event; comparing the maps reveals a lost or changed one.
    EXPECT_EQ(lines, file.size());
    EXPECT_EQ(stored, file);
    EXPECT_GT(file.size(), 600u) << "the game logged events of its own";
}

}  // namespace
}  // namespace bv
