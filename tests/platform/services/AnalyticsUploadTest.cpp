// The analytics upload against the real service on loopback: every event the
// game logged arrives exactly once, through batches, a service that is away or
// hangs for a while, and a game killed in the middle of an upload.
#include "platform/services/AnalyticsUpload.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <random>
#include <unistd.h>
#include <thread>

#include "platform/engine/Log.h"
#include "platform/net/LocalServer.h"
#include "platform/net/WebClient.h"
#include "platform/services/Analytics.h"
#include "platform/services/Settings.h"
#include "support/KillableChild.h"
#include "support/RuntimeFixture.h"
#include "support/ServiceProcess.h"

namespace bv {
namespace {

using Json = nlohmann::json;

// Every event line of the file by its byte offset (the id the game sends).
std::map<std::uint64_t, std::string> FileEvents(const std::filesystem::path& dir) {
    std::map<std::uint64_t, std::string> events;
    std::ifstream in(dir / Analytics::kFileName, std::ios::binary);
    std::string line;
    std::uint64_t offset = 0;
    while (std::getline(in, line)) {
        const Json j = Json::parse(line, nullptr, false);
        if (j.is_object() && j.contains("event")) events[offset] = j["event"].get<std::string>();
        offset += line.size() + 1;
    }
    return events;
}

std::uint64_t FileSize(const std::filesystem::path& dir) {
    std::error_code ec;
    return std::filesystem::file_size(dir / Analytics::kFileName, ec);
}

std::uint64_t RecordedOffset(const std::filesystem::path& dir) {
    std::ifstream in(dir / AnalyticsUpload::kStateFileName);
    const Json j = Json::parse(std::string(std::istreambuf_iterator<char>(in), {}), nullptr, false);
    return j.is_object() ? j.value("offset", std::uint64_t{0}) : 0;
}

class AnalyticsUploadTest : public test::RuntimeFixture {
protected:
    void SetUp() override {
        test::RuntimeFixture::SetUp();
        ASSERT_TRUE(service.Start(serviceDir.path())) << service.readyLine();
        UseSettings(service.httpBase() + "/analytics/batch");
        ASSERT_TRUE(sink.Open(dataDir()));
    }

    void UseSettings(const std::string& address, float timeoutSeconds = 2.0f, int compactAfterBytes = 0) {
        Json analytics = {{"uploadAddress", address}};
        if (compactAfterBytes > 0) analytics["compactAfterBytes"] = compactAfterBytes;
        settings.LoadText(Json({{"app", {{"packageId", "com.brickvolley.game"}}},
                                {"analytics", analytics},
                                {"webService", {{"timeoutSeconds", timeoutSeconds}}}})
                              .dump(),
                          "test settings");
    }

    void LogEvents(int n, const std::string& name = "game_win_level") {
        for (int i = 0; i < n; ++i) sink.LogEvent(name, {{"level_number", std::int64_t{i}}});
    }

    // Steps the uploader on a clock that advances `tick` seconds a step,
    // polling the client, until `done` holds (bounded in real time). The bound
    // only catches a hang: the longest wait takes about 10 s in the sanitizer
    // build alone and went past 15 s on a loaded machine.
    bool Pump(AnalyticsUpload& up, const std::function<bool()>& done, double tick = 0.05,
              std::chrono::seconds wall = std::chrono::seconds(60)) {
        const auto until = std::chrono::steady_clock::now() + wall;
        while (std::chrono::steady_clock::now() < until) {
            if (done()) return true;
            client.Poll();
            up.Step(clock);
            clock += tick;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }
    bool Drain(AnalyticsUpload& up) {
        return Pump(up, [&] { return !up.inFlight() && up.confirmedOffset() == FileSize(dataDir()); });
    }

    // What the service holds, one JSON object per stored event.
    std::vector<Json> Stored() {
        httplib::Client admin(service.httpBase());
        auto r = admin.Get("/admin/analytics.jsonl");
        std::vector<Json> out;
        if (!r || r->status != 200) return out;
        std::size_t pos = 0;
        while (pos < r->body.size()) {
            const auto nl = r->body.find('\n', pos);
            out.push_back(Json::parse(r->body.substr(pos, nl - pos)));
            pos = nl + 1;
        }
        return out;
    }

    // The service holds each event of the file once, under one stream.
    void ExpectExactlyOnce(const std::string& stream) {
        const auto file = FileEvents(dataDir());
        const auto stored = Stored();
        ASSERT_EQ(stored.size(), file.size());
        std::map<std::uint64_t, std::string> byId;
        for (const auto& e : stored) {
            EXPECT_EQ(e["stream"], stream);
            EXPECT_EQ(e["package"], "com.brickvolley.game");
            byId[e["seq"].get<std::uint64_t>()] = e["event"].get<std::string>();
        }
        EXPECT_EQ(byId, file);
    }

    test::TempDataDir serviceDir;
    test::ServiceProcess service;
    Settings settings;
    WebClient client;
    Analytics sink;
    double clock = 100.0;
};

TEST_F(AnalyticsUploadTest, EveryEventArrivesOnceAndANewSessionSendsOnlyWhatIsNew) {
    LogEvents(450);  // several batches
    std::string stream;
    {
        AnalyticsUpload up;
        up.Start(dataDir(), settings, client, false);
        ASSERT_TRUE(up.started());
        stream = up.stream();
        ASSERT_EQ(stream.size(), 32u);
        ASSERT_TRUE(Drain(up));
        EXPECT_EQ(RecordedOffset(dataDir()), FileSize(dataDir()));
    }
    ExpectExactlyOnce(stream);
    const auto params = Stored().back()["params"];
    EXPECT_EQ(params["level_number"], 449);

    // The next launch goes on under the same stream, from where it was.
    LogEvents(7, "show_more_app");
    AnalyticsUpload next;
    next.Start(dataDir(), settings, client, false);
    EXPECT_EQ(next.stream(), stream);
    ASSERT_TRUE(Drain(next));
    ExpectExactlyOnce(stream);

    // Nothing new: the uploader waits, then only looks at the file again.
    const double idleFrom = clock;
    next.Step(clock);
    EXPECT_FALSE(next.inFlight());
    EXPECT_GE(next.nextAttemptAt(), idleFrom + AnalyticsUpload::kIdleSeconds - 0.1);
}

TEST_F(AnalyticsUploadTest, ServiceAwayForAWhileKeepsEventsQueuedAndBacksOff) {
    AnalyticsUpload up;
    up.Start(dataDir(), settings, client, false);
    LogEvents(30);
    ASSERT_TRUE(Drain(up));
    const std::uint64_t confirmed = up.confirmedOffset();

    const int port = service.port(), tlsPort = service.tlsPort();
    ASSERT_TRUE(service.Stop());
    LogEvents(40, "game_lose_level");
    LogCapture log;
    // Each failed attempt waits twice as long as the one before, up to the cap.
    std::vector<double> waits;
    for (int attempt = 0; attempt < 8; ++attempt) {
        const double at = std::max(clock, up.nextAttemptAt());
        clock = at;
        ASSERT_TRUE(Pump(up, [&] { return !up.inFlight() && up.nextAttemptAt() > at; }, 0.0));
        waits.push_back(std::round((up.nextAttemptAt() - at) * 1000.0) / 1000.0);
        LogEvents(1, "while_offline");
    }
    EXPECT_EQ(waits, (std::vector<double>{2, 4, 8, 16, 32, 64, 120, 120}));
    EXPECT_EQ(up.confirmedOffset(), confirmed);
    EXPECT_EQ(RecordedOffset(dataDir()), confirmed);
    EXPECT_EQ(log.CountContaining("upload failed"), 1) << "one line per outage, not per attempt";

    ASSERT_TRUE(service.Start({serviceDir.path(), port, tlsPort, {}, {}})) << service.readyLine();
    clock = up.nextAttemptAt();
    ASSERT_TRUE(Drain(up));
    EXPECT_TRUE(log.Contains("uploads resumed"));
    ExpectExactlyOnce(up.stream());
}

// A service that hangs takes the batch but its answer never comes back in
// time: the game sends the batch again and the service keeps one copy.
TEST_F(AnalyticsUploadTest, ABatchWhoseAnswerWasLostIsStoredOnce) {
    UseSettings(service.httpBase() + "/analytics/batch", 0.3f);
    AnalyticsUpload up;
    up.Start(dataDir(), settings, client, false);
    LogEvents(20);
    service.Pause();
    const double at = clock;
    ASSERT_TRUE(Pump(up, [&] { return !up.inFlight() && up.nextAttemptAt() > at; }, 0.0));
    EXPECT_EQ(up.confirmedOffset(), 0u);
    service.Resume();
    // The late request is served now; the game does not know and sends again.
    ASSERT_TRUE(Pump(up, [&] { return Stored().size() == 20; }, 0.0, std::chrono::seconds(5)));
    clock = up.nextAttemptAt();
    ASSERT_TRUE(Drain(up));
    ExpectExactlyOnce(up.stream());
}

// The game is a real child process killed with SIGKILL, round after round:
// at a random moment while it logs and uploads, or right after the service has
// stored a batch and before the game wrote that down.
TEST_F(AnalyticsUploadTest, KillingTheGameMidUploadNeitherLosesNorDoublesEvents) {
    LogEvents(300);
    sink.Close();
    std::mt19937 random(20261224);
    const auto dir = dataDir();
    const std::string address = service.httpBase() + "/analytics/batch";
    std::size_t storedBefore = 0;
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const bool freezeAtAccept = round % 2 == 0;
        test::KillableChild game([&](const test::KillableChild::Ack& ack) {
            Settings childSettings;
            childSettings.LoadText(Json({{"app", {{"packageId", "com.brickvolley.game"}}},
                                         {"analytics", {{"uploadAddress", address}}}})
                                       .dump(),
                                   "child settings");
            WebClient childClient;
            Analytics childSink;
            childSink.Open(dir);
            AnalyticsUpload up;
            if (freezeAtAccept) up.onBatchAccepted = [&] {
                ack(1);
                for (;;) pause();
            };
            up.Start(dir, childSettings, childClient, false);
            std::uint64_t reported = up.confirmedOffset();
            double now = 0.0;
            for (int frame = 0;; ++frame) {
                if (frame % 3 == 0) childSink.LogEvent("frame_event", {{"frame", std::int64_t{frame}}});
                childClient.Poll();
                up.Step(now += 0.016);
                if (up.confirmedOffset() != reported) {
                    reported = up.confirmedOffset();
                    ack(2);
                }
                usleep(500);
            }
        });
        const auto first = game.NextAck();
        ASSERT_TRUE(first.has_value()) << "the game died before uploading";
        if (freezeAtAccept) {
            EXPECT_EQ(*first, 1);
        } else {
            std::this_thread::sleep_for(std::chrono::microseconds(random() % 20000));
        }
        ASSERT_TRUE(game.Kill());
        // A round may only resend what the last one left unconfirmed.
        const std::size_t stored = Stored().size();
        EXPECT_GE(stored, storedBefore);
        if (freezeAtAccept) {
            // Stored by the service, not yet written down by the game.
            std::uint64_t highest = 0;
            for (const auto& e : Stored()) highest = std::max(highest, e["seq"].get<std::uint64_t>());
            EXPECT_LE(RecordedOffset(dir), highest);
        }
        storedBefore = stored;
    }
    AnalyticsUpload last;
    last.Start(dir, settings, client, false);
    ASSERT_TRUE(Drain(last));
    ExpectExactlyOnce(last.stream());
}

TEST_F(AnalyticsUploadTest, OnlyWholeEventLinesAreSentAndATornLineGivesBackTheNextEvent) {
    sink.Close();
    const std::string good = R"({"t":"2026-12-24 10:00:00","event":"kept"})";
    const std::string torn = R"({"t":"2026-12-24 10:00:01","ev)";
    {
        std::ofstream out(dataDir() / Analytics::kFileName, std::ios::binary);
        out << good << "\n"
            << "not json at all\n"
            << "\n"
            << R"({"t":"x","event":""})" << "\n"
            << R"([1,2,3])" << "\n"
            << torn << R"({"t":"2026-12-24 10:00:02","event":"after_tear","params":{"n":1}})" << "\n"
            << R"({"t":"2026-12-24 10:00:03","event":"being_writt)";  // no newline yet
    }
    AnalyticsUpload up;
    up.Start(dataDir(), settings, client, false);
    ASSERT_TRUE(Pump(up, [&] { return !up.inFlight() && Stored().size() == 2; }));
    const auto stored = Stored();
    EXPECT_EQ(stored[0]["event"], "kept");
    EXPECT_EQ(stored[0]["seq"], 0);
    EXPECT_EQ(stored[1]["event"], "after_tear");
    EXPECT_EQ(stored[1]["params"]["n"], 1);
    // The unfinished last line waits for its end.
    EXPECT_LT(up.confirmedOffset(), FileSize(dataDir()));
    {
        std::ofstream out(dataDir() / Analytics::kFileName, std::ios::binary | std::ios::app);
        out << "en\"}\n";
    }
    clock = up.nextAttemptAt();
    ASSERT_TRUE(Drain(up));
    ASSERT_EQ(Stored().size(), 3u);
    EXPECT_EQ(Stored()[2]["event"], "being_written");
}

TEST_F(AnalyticsUploadTest, AFileThatShrankStartsANewStream) {
    AnalyticsUpload up;
    up.Start(dataDir(), settings, client, false);
    LogEvents(5);
    ASSERT_TRUE(Drain(up));
    const std::string first = up.stream();
    sink.Close();
    std::filesystem::remove(dataDir() / Analytics::kFileName);
    ASSERT_TRUE(sink.Open(dataDir()));
    LogEvents(2, "fresh");
    clock = up.nextAttemptAt();
    ASSERT_TRUE(Drain(up));
    EXPECT_NE(up.stream(), first);
    EXPECT_EQ(Stored().size(), 7u);
}

TEST_F(AnalyticsUploadTest, NoAddressOrABadOneUploadsNothing) {
    for (const char* address : {"", "ftp://127.0.0.1/analytics/batch", "not an address"}) {
        SCOPED_TRACE(address);
        UseSettings(address);
        AnalyticsUpload up;
        up.Start(dataDir(), settings, client, false);
        EXPECT_FALSE(up.started());
    }
    EXPECT_FALSE(std::filesystem::exists(dataDir() / AnalyticsUpload::kStateFileName));
}

// Stored seq ids of the stream: each once.
std::set<std::uint64_t> UniqueSeqs(const std::vector<Json>& stored, const std::string& stream) {
    std::set<std::uint64_t> seqs;
    for (const auto& e : stored) {
        EXPECT_EQ(e["stream"], stream);
        EXPECT_TRUE(seqs.insert(e["seq"].get<std::uint64_t>()).second) << "seq sent twice: " << e.dump();
    }
    return seqs;
}

TEST_F(AnalyticsUploadTest, AConfirmedFileIsEmptiedAndIdsGoOnWithoutLossOrRepeat) {
    UseSettings(service.httpBase() + "/analytics/batch", 2.0f, 4096);
    std::string stream;
    std::uint64_t removed = 0;
    {
        AnalyticsUpload up;
        up.Start(dataDir(), settings, client, false);
        LogEvents(150);  // well past the threshold
        const std::uint64_t written = FileSize(dataDir());
        ASSERT_GT(written, 4096u);
        ASSERT_TRUE(Pump(up, [&] { return up.compactedBytes() > 0; }));
        stream = up.stream();
        removed = up.compactedBytes();
        EXPECT_EQ(removed, written) << "emptied only once everything was confirmed";
        EXPECT_EQ(FileSize(dataDir()), 0u);
        EXPECT_EQ(up.confirmedOffset(), 0u);
        EXPECT_EQ(Stored().size(), 150u);

        // The game's open queue goes on appending; the ids go on past the removed bytes.
        LogEvents(10, "after_compaction");
        ASSERT_TRUE(Pump(up, [&] { return Stored().size() == 160; }));
        ASSERT_TRUE(Drain(up));
    }
    // A new launch reads the record back and goes on in the same stream.
    AnalyticsUpload next;
    next.Start(dataDir(), settings, client, false);
    EXPECT_EQ(next.stream(), stream);
    EXPECT_EQ(next.compactedBytes(), removed);
    LogEvents(5, "next_launch");
    ASSERT_TRUE(Pump(next, [&] { return Stored().size() == 165; }));
    ASSERT_TRUE(Drain(next));
    const std::vector<Json> stored = Stored();
    ASSERT_EQ(stored.size(), 165u) << "nothing lost, nothing twice";
    const std::set<std::uint64_t> seqs = UniqueSeqs(stored, stream);
    EXPECT_EQ(seqs.size(), 165u);
    for (const auto& e : stored)
        if (e["event"] != "game_win_level") {
            EXPECT_GE(e["seq"].get<std::uint64_t>(), removed) << e.dump();
        }
}

// A captive portal or a proxy answering 200 with its own page must not count
// as the service having stored the batch: the events stay queued.
TEST_F(AnalyticsUploadTest, OnlyTheServicesOwnAnswerConfirmsABatch) {
    std::string body;
    std::mutex lock;
    test::LocalServer portal{[&](httplib::Server& s) {
        s.Post("/analytics/batch", [&](const httplib::Request&, httplib::Response& res) {
            std::lock_guard<std::mutex> hold(lock);
            res.set_content(body, "text/html");
        });
    }};
    ASSERT_TRUE(portal.running());
    UseSettings(portal.Url("/analytics/batch"));
    LogEvents(12);
    for (const char* answer : {"<html><body>Sign in to the hotel wifi</body></html>", "", "{}", R"({"ok": true})",
                               R"({"accepted": "12"})", "[12]"}) {
        SCOPED_TRACE(answer);
        {
            std::lock_guard<std::mutex> hold(lock);
            body = answer;
        }
        AnalyticsUpload up;
        up.Start(dataDir(), settings, client, false);
        LogCapture log;
        const double at = clock;
        ASSERT_TRUE(Pump(up, [&] { return !up.inFlight() && up.nextAttemptAt() > at; }, 0.0));
        EXPECT_EQ(up.confirmedOffset(), 0u);
        EXPECT_EQ(RecordedOffset(dataDir()), 0u);
        EXPECT_TRUE(log.Contains("upload failed")) << log.Text();
    }
    // The real service then stores every one of them.
    UseSettings(service.httpBase() + "/analytics/batch");
    AnalyticsUpload up;
    up.Start(dataDir(), settings, client, false);
    ASSERT_TRUE(Drain(up));
    EXPECT_EQ(Stored().size(), 12u);
}

TEST_F(AnalyticsUploadTest, TheServiceRateLimitIsWaitedOutAndEveryEventStillArrivesOnce) {
    test::TempDataDir limitedDir;
    test::ServiceProcess limited;
    // Two batches a second per peer, 20 at once: 25 batches meet the limit.
    ASSERT_TRUE(limited.Start({limitedDir.path(), 0, 0, {}, {"--analytics-rate", "2"}})) << limited.readyLine();
    UseSettings(limited.httpBase() + "/analytics/batch");
    LogEvents(2500);
    LogCapture log;
    AnalyticsUpload up;
    up.Start(dataDir(), settings, client, false);
    ASSERT_TRUE(Pump(up, [&] { return log.Contains("asks to wait"); }));
    // The service said at least a second; the uploader waits at least that (its usual 2 s first back-off).
    EXPECT_GE(up.nextAttemptAt() - clock, 1.5);
    const std::uint64_t held = up.confirmedOffset();
    EXPECT_GT(held, 0u);
    EXPECT_LT(held, FileSize(dataDir()));
    ASSERT_TRUE(Pump(up, [&] { return !up.inFlight() && up.confirmedOffset() == FileSize(dataDir()); }, 0.05,
                     std::chrono::seconds(30)));
    httplib::Client admin(limited.httpBase());
    auto r = admin.Get("/admin/analytics.jsonl");
    ASSERT_TRUE(r);
    EXPECT_EQ(std::count(r->body.begin(), r->body.end(), '\n'), 2500);
}

TEST_F(AnalyticsUploadTest, EventsTheServiceRefusesForTheirContentGoAloneAndTheSecretStaysWithTheInstall) {
    sink.Close();
    const std::string nonAscii = [] {
        std::string text;
        while (text.size() < 3960) text += "\xc3\xa9";
        return text;
    }();
    {
        std::ofstream out(dataDir() / Analytics::kFileName, std::ios::binary);
        out << Json({{"t", "2026-12-24 10:00:00"}, {"event", "before"}}).dump() << "\n"
            << Json({{"t", "2026-12-24 10:00:01"}, {"event", "wide"}, {"params", {{"text", nonAscii}}}}).dump() << "\n"
            << Json({{"t", "2026-12-24 10:00:02"}, {"event", "too_big"}, {"params", {{"text", std::string(5000, 'x')}}}})
                   .dump()
            << "\n"
            << Json({{"t", "2026-12-24 10:00:03"}, {"event", "after"}}).dump() << "\n";
    }
    LogCapture log;
    AnalyticsUpload up;
    up.Start(dataDir(), settings, client, false);
    ASSERT_TRUE(Drain(up));
    std::vector<std::string> names;
    for (const auto& e : Stored()) names.push_back(e["event"]);
    EXPECT_EQ(names, (std::vector<std::string>{"before", "wide", "after"}));
    EXPECT_TRUE(log.Contains("refused 1 malformed events"));

    // The record keeps the secret for the player alone, and no log line shows it.
    std::ifstream in(dataDir() / AnalyticsUpload::kStateFileName);
    const Json state = Json::parse(std::string(std::istreambuf_iterator<char>(in), {}), nullptr, false);
    ASSERT_TRUE(state.contains("secret"));
    const std::string secret = state["secret"];
    EXPECT_EQ(secret.size(), 64u);
    EXPECT_EQ(log.Text().find(secret), std::string::npos);
    EXPECT_EQ(std::filesystem::status(dataDir() / AnalyticsUpload::kStateFileName).permissions() &
                  std::filesystem::perms::others_read,
              std::filesystem::perms::none);
    // Someone who knows the stream but not the secret cannot post under it.
    httplib::Client forger(service.httpBase());
    const Json forged = {{"stream", up.stream()}, {"events", Json::array({{{"seq", 999}, {"event", "forged"}}})}};
    auto r = forger.Post("/analytics/batch", forged.dump(), "application/json");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 403);
    EXPECT_EQ(Stored().size(), 3u);
}

// A service that takes no body at all: the uploader halves down to one event,
// drops that one alone (logged), and moves on, so the queue never sticks.
TEST_F(AnalyticsUploadTest, AnEventTooLargeForTheServiceIsDroppedAloneNotResentForEver) {
    httplib::Server refusing;
    int posts = 0;
    refusing.Post("/analytics/batch", [&](const httplib::Request&, httplib::Response& res) {
        ++posts;
        res.status = 413;
    });
    refusing.set_keep_alive_max_count(1);  // stop() need not wait out a kept connection
    const int port = refusing.bind_to_any_port("127.0.0.1");
    std::thread serving([&] { refusing.listen_after_bind(); });
    UseSettings("http://127.0.0.1:" + std::to_string(port) + "/analytics/batch");
    LogEvents(3);
    LogCapture log;
    {
        AnalyticsUpload up;
        up.Start(dataDir(), settings, client, false);
        EXPECT_TRUE(Drain(up));
    }
    refusing.stop();
    serving.join();
    EXPECT_EQ(log.CountContaining("dropped it"), 3);
    // 3 events: 3 (refused), halved to 1 ... then each single one once.
    EXPECT_LE(posts, 3 + 7 * 3);
    EXPECT_EQ(RecordedOffset(dataDir()), FileSize(dataDir()));
}

}  // namespace
}  // namespace bv
