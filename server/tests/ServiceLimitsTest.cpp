// The documented limits of the real service process: the largest batch it
// promises to take, what is refused beyond, the per-peer rate limits, streams
// bound to their install's secret, and the start-up errors.
#include <httplib.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/ServiceProcess.h"
#include "support/TempDataDir.h"

namespace bv::test {
namespace {

using Json = nlohmann::json;

// One event at the largest documented sizes: a 128-character name, a
// 64-character time, params of `paramsBytes` as the service measures them.
Json MaximalEvent(std::int64_t seq, std::size_t paramsBytes = 4096, bool nonAscii = false) {
    Json params = {{"text", ""}};
    const std::size_t overhead = params.dump().size();
    std::string text;
    // "é" is two bytes of UTF-8: the form a form-encoded body grows most with.
    while (text.size() + overhead + (nonAscii ? 2 : 1) <= paramsBytes) text += nonAscii ? "\xc3\xa9" : "p";
    params["text"] = text;
    return {{"seq", seq}, {"t", std::string(64, '9')}, {"event", std::string(128, 'e')}, {"params", params}};
}

Json Batch(const std::string& stream, const Json& events, const std::string& secret = "") {
    Json b = {{"stream", stream}, {"package", std::string(128, 'k')}, {"events", events}};
    if (!secret.empty()) b["secret"] = secret;
    return b;
}

Json Events(int n, std::size_t paramsBytes = 4096, bool nonAscii = false) {
    Json events = Json::array();
    for (int i = 0; i < n; ++i) events.push_back(MaximalEvent(i, paramsBytes, nonAscii));
    return events;
}

std::string FormOf(const Json& batch) {
    httplib::Params p = {{"stream", batch["stream"]}, {"package", batch["package"]}, {"events", batch["events"].dump()}};
    if (batch.contains("secret")) p.emplace("secret", batch["secret"]);
    return httplib::detail::params_to_query_str(p);
}

class ServiceLimitsTest : public ::testing::Test {
protected:
    void Start(std::vector<std::string> extra) {
        ASSERT_TRUE(service.Start({dir.path(), 0, 0, {}, std::move(extra)})) << service.readyLine();
    }
    httplib::Client Client() const {
        httplib::Client c(service.httpBase());
        c.set_connection_timeout(5);
        c.set_read_timeout(30);
        return c;
    }
    TempDataDir dir;
    ServiceProcess service;
};

TEST_F(ServiceLimitsTest, BatchesAreTakenAtEveryDocumentedSizeAndStreamsKeepTheirSecret) {
    Start({"--analytics-rate", "0"});
    const std::string secretA(64, 'a'), secretB(64, 'b');
    struct Case {
        const char* name;
        std::string body;
        bool json;
        int status;
        int accepted;  // -1: not checked
        int rejected;
    };
    const std::vector<Case> cases = {
        {"1,000 maximal events as JSON", Batch("max0json", Events(1000)).dump(), true, 200, 1000, 0},
        {"1,000 maximal events, non-ASCII params, as JSON", Batch("max0utf8", Events(1000, 4096, true)).dump(), true,
         200, 1000, 0},
        {"1,000 maximal events form-encoded", FormOf(Batch("max0form", Events(1000))), false, 200, 1000, 0},
        {"1,001 events", Batch("max0over", Events(1001, 16)).dump(), true, 413, -1, -1},
        {"a body over 8 MB", Batch("max0huge", Json::array({{{"seq", 0}, {"event", std::string(9 << 20, 'x')}}})).dump(),
         true, 413, -1, -1},
        {"3,991 bytes of non-ASCII params alone", Batch("single00", Json::array({MaximalEvent(0, 3991, true)})).dump(),
         true, 200, 1, 0},
        {"params over 4,096 bytes are dropped alone",
         Batch("single01", Json::array({MaximalEvent(0, 4097), MaximalEvent(1, 100)})).dump(), true, 200, 1, 1},
        {"times shaped like one but not real are dropped alone",
         Batch("badtime0", Json::array({{{"seq", 0}, {"t", "2026-13-05 10:00:00"}, {"event", "game_start"}},
                                        {{"seq", 1}, {"t", "2026-02-30 10:00:00"}, {"event", "game_start"}},
                                        {{"seq", 2}, {"t", "2026-12-24 24:00:00"}, {"event", "game_start"}},
                                        {{"seq", 3}, {"t", "2028-02-29 23:59:59"}, {"event", "game_start"}},
                                        {{"seq", 4}, {"t", "yesterday"}, {"event", "game_start"}}}))
             .dump(),
         true, 200, 2, 3},
        {"not JSON", "{\"stream\": ", true, 400, -1, -1},
        // A few MB of "[[[[" would cost the parser hundreds of MB: refused before parsing.
        {"JSON nested a million deep", "{\"stream\":\"deep0000\",\"events\":" + std::string(1 << 20, '['), true, 400,
         -1, -1},
        {"form events nested a million deep", "stream=deep0000&events=" + std::string(1 << 20, '['), false, 400, -1, -1},
        {"a secret that is too short", Batch("secret00", Events(1, 10), "short").dump(), true, 400, -1, -1},
        // The first batch with a secret binds the stream; from then on only that secret posts under it.
        {"first batch binds the stream", Batch("secret01", Events(2, 10), secretA).dump(), true, 200, 2, 0},
        {"another secret", Batch("secret01", Events(3, 10), secretB).dump(), true, 403, -1, -1},
        {"no secret", Batch("secret01", Events(3, 10)).dump(), true, 403, -1, -1},
        {"no secret, form-encoded", FormOf(Batch("secret01", Events(3, 10))), false, 403, -1, -1},
        {"the same secret again", Batch("secret01", Events(3, 10), secretA).dump(), true, 200, 1, 0},
        // A stream from a game without secrets stays open, until a batch with a secret binds it.
        {"a stream without a secret", FormOf(Batch("legacy01", Events(2, 10))), false, 200, 2, 0},
        {"it stays open", FormOf(Batch("legacy01", Events(3, 10))), false, 200, 1, 0},
        {"a secret binds it", Batch("legacy01", Events(4, 10), secretB).dump(), true, 200, 1, 0},
        {"then it is closed to others", FormOf(Batch("legacy01", Events(5, 10))), false, 403, -1, -1},
    };
    auto client = Client();
    for (const auto& c : cases) {
        auto r = client.Post("/analytics/batch", c.body, c.json ? "application/json" : "application/x-www-form-urlencoded");
        ASSERT_TRUE(r) << c.name << ": " << httplib::to_string(r.error());
        EXPECT_EQ(r->status, c.status) << c.name << ": " << r->body.substr(0, 200);
        // Refused for its depth, before a parser spent memory on it.
        if (std::string(c.name).find("nested") != std::string::npos) {
            EXPECT_NE(r->body.find("nested deeper than 32 levels"), std::string::npos) << c.name << ": " << r->body;
        }
        if (c.accepted < 0) continue;
        const Json answer = Json::parse(r->body, nullptr, false);
        EXPECT_EQ(answer.value("accepted", -1), c.accepted) << c.name;
        EXPECT_EQ(answer.value("rejected", -1), c.rejected) << c.name;
    }
    // Secrets are never kept as sent.
    std::ifstream db(dir / "service.sqlite", std::ios::binary);
    const std::string bytes(std::istreambuf_iterator<char>(db), {});
    EXPECT_EQ(bytes.find(secretA), std::string::npos);
}

TEST_F(ServiceLimitsTest, FeedbackAndAnalyticsAreRateLimitedPerPeer) {
    Start({"--analytics-rate", "1", "--feedback-rate", "1"});
    struct Case {
        const char* name;
        std::function<httplib::Result(httplib::Client&)> send;
    };
    const std::vector<Case> cases = {
        {"feedback visits", [](httplib::Client& c) { return c.Get("/index.php/fb?id=p&dev=d&ver=1&star=-1"); }},
        {"feedback messages",
         [](httplib::Client& c) { return c.Post("/index.php/fb", "id=p&message=hi", "application/x-www-form-urlencoded"); }},
        {"analytics batches", [](httplib::Client& c) {
             return c.Post("/analytics/batch", Batch("ratelimit", Events(1, 10)).dump(), "application/json");
         }},
    };
    auto client = Client();
    int refused = 0;
    for (const auto& c : cases) {
        // Feedback pages and messages share one budget; whatever is left of it goes first.
        int answered = 0;
        httplib::Result last = c.send(client);
        while (last && last->status != 429 && answered < 40) {
            ++answered;
            last = c.send(client);
        }
        ASSERT_TRUE(last) << c.name;
        ASSERT_EQ(last->status, 429) << c.name << " after " << answered;
        EXPECT_LE(answered, 10) << c.name;
        const int wait = std::stoi("0" + last->get_header_value("Retry-After"));
        EXPECT_GE(wait, 1) << c.name;
        EXPECT_LE(wait, 2) << c.name;
        ++refused;
    }
    EXPECT_EQ(refused, 3);
    // Other addresses are not held back: the update check has no limit.
    EXPECT_EQ(client.Get("/index.php/info?id=com.brickvolley.game")->status, 200);
}

TEST(ServiceStartUp, ErrorsStopItInsteadOfFallingBack) {
    TempDataDir dir;
    // A port nobody listens on: bind one, note it, close it.
    int closedPort = 0;
    {
        httplib::Server probe;
        closedPort = probe.bind_to_any_port("127.0.0.1");
    }
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int exitCode;
    };
    const std::vector<Case> cases = {
        {"--postgres with an empty string", {"--postgres", ""}, 2},
        {"--postgres with blanks only", {"--postgres", "  "}, 2},
        {"an unreachable database",
         {"--postgres", "host=127.0.0.1 port=" + std::to_string(closedPort) + " dbname=bv connect_timeout=3"}, 1},
        {"a pool of none", {"--postgres-pool", "0"}, 2},
        {"a rate that is not a number", {"--analytics-rate", "fast"}, 2},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"--listen", "127.0.0.1:0", "--no-tls", "--data-dir", dir.path()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        EXPECT_EQ(ServiceProcess::RunToExit(args), c.exitCode) << c.name;
    }
    // Nothing was kept on local disk instead.
    EXPECT_FALSE(std::filesystem::exists(dir / "service.sqlite"));
}

}  // namespace
}  // namespace bv::test
