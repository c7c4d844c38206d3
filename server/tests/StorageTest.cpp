// Both storage backends keep the same promises: feedback kept in order,
// analytics events stored once however often a batch arrives, a batch all or
// nothing; and several services can share one PostgreSQL database.
#include <gtest/gtest.h>
#include <httplib.h>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <thread>

#include "storage/ConsoleStore.h"
#include "storage/Storage.h"
#include "support/PostgresServer.h"
#include "support/ServiceProcess.h"
#include "support/TempDataDir.h"
#include "tests/StorageBackends.h"

namespace bv::service {
namespace {

// GoogleTest builds a new fixture for every case on each backend, so no case sees rows another one
// wrote and the tests can assert exact counts.
class StorageTest : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override {
        if (GetParam() == Backend::Sqlite) {
            storage = OpenSqliteStorage(dir / "service.sqlite");
        } else {
            // A skip or a failed assertion in SetUp also keeps GoogleTest from running the test
            // body, so no test dereferences a storage that was never opened.
            if (test::PostgresServer::FindBinaries().empty())
                GTEST_SKIP() << "PostgreSQL's initdb and postgres are not installed (scripts/setup.sh installs them)";
            ASSERT_TRUE(postgres.Start()) << postgres.error();
            storage = OpenPostgresStorage(postgres.Connection());
        }
        ASSERT_TRUE(storage);
    }

    // Raw SQL on the backend behind the storage, for a test's own set-up.
    bool Exec(const std::string& sql) {
        // Works through a connection of its own, beside the one the storage holds, so a change
        // must be committed before the storage can see it; both branches run outside an explicit
        // transaction, which commits on success.
        if (GetParam() == Backend::Sqlite) {
            sqlite3* db = nullptr;
            bool ok = sqlite3_open((dir / "service.sqlite").c_str(), &db) == SQLITE_OK &&
                      sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
            // SQLite usually hands back a handle even when opening fails, so the close runs on
            // both outcomes; closing a null handle does nothing.
            sqlite3_close(db);
            return ok;
        }
        PGconn* conn = PQconnectdb(postgres.Connection().c_str());
        PGresult* r = PQexec(conn, sql.c_str());
        // For a string of several statements PQexec returns the last result, or the error that
        // stopped it. A statement that returns rows would report PGRES_TUPLES_OK and count as a
        // failure here, so this helper suits set-up statements only.
        const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
        PQclear(r);
        PQfinish(conn);
        return ok;
    }

    static AnalyticsEvent Event(const std::string& stream, std::int64_t seq, const std::string& name) {
        return {stream, seq, "com.brickvolley.game", name, "2026-12-24 10:00:00", R"({"level_number":5})"};
    }

    // Members are destroyed in reverse order: the storage goes first, then the server it talks to,
    // then the directory holding the SQLite file. Moving storage up would pull the database away
    // from under an open connection.
    test::TempDataDir dir;
    test::PostgresServer postgres;
    std::unique_ptr<Storage> storage;
};

TEST_P(StorageTest, FeedbackIsListedNewestFirstWithEveryField) {
    FeedbackEntry visit;
    visit.kind = "visit";
    visit.packageId = "com.brickvolley.game";
    visit.deviceId = "dev1";
    // The leading zero would be lost if a backend kept the version as a number.
    visit.version = "010";
    // A star of -1 is a real value and must come back as such; the message below has no star at
    // all, which must come back as an empty optional and not as -1 or 0.
    visit.star = -1;
    ASSERT_TRUE(storage->AddFeedback(visit));
    FeedbackEntry message = visit;
    message.kind = "message";
    message.star.reset();
    message.message = "quotes ' \" and a ; DROP TABLE feedback; -- stay text";
    ASSERT_TRUE(storage->AddFeedback(message));

    const auto list = storage->ListFeedback(10);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].kind, "message");
    EXPECT_EQ(list[0].message, message.message);
    EXPECT_FALSE(list[0].star.has_value());
    EXPECT_EQ(list[1].kind, "visit");
    EXPECT_EQ(list[1].star, -1);
    EXPECT_EQ(list[1].deviceId, "dev1");
    EXPECT_EQ(list[1].version, "010");
    // Both entries can arrive within the same second, so the growing id is what tells newest from
    // oldest, not the time.
    EXPECT_GT(list[0].id, list[1].id);
    // 19 characters is the length of a time such as "2026-12-24 10:00:00": 10 for the date, a
    // space and 8 for the clock.
    EXPECT_EQ(list[1].receivedAt.size(), 19u);
    EXPECT_EQ(storage->ListFeedback(1).size(), 1u);
}

TEST_P(StorageTest, AnalyticsEventsAreStoredOncePerStreamAndSeq) {
    const std::string a = "aaaaaaaaaaaaaaaa", b = "bbbbbbbbbbbbbbbb";
    // Seq 0 appears in both streams and both copies are accepted: an event is identified by stream
    // and seq together, not by seq alone.
    auto first = storage->AddAnalytics({Event(a, 0, "x"), Event(a, 10, "y"), Event(b, 0, "x")});
    ASSERT_TRUE(first);
    EXPECT_EQ(first->accepted, 3);
    EXPECT_EQ(first->duplicates, 0);
    // The same batch again (a retry), overlapping a new one.
    auto again = storage->AddAnalytics({Event(a, 10, "y"), Event(a, 20, "z"), Event(a, 0, "changed")});
    ASSERT_TRUE(again);
    // Only (a, 20) is new; (a, 10) and (a, 0) are already stored, the latter even though its name
    // differs now. That makes 1 accepted, 2 duplicates and 3 + 1 = 4 rows in total.
    EXPECT_EQ(again->accepted, 1);
    EXPECT_EQ(again->duplicates, 2);
    EXPECT_EQ(storage->CountAnalytics(), 4);

    const auto all = storage->ListAnalytics();
    ASSERT_EQ(all.size(), 4u);
    // The listing is ordered by stream and then seq: a/0, a/10, a/20, b/0. The late arrival a/20
    // therefore stands at index 2, ahead of b/0, which was stored before it.
    EXPECT_EQ(all[0].stream, a);
    EXPECT_EQ(all[0].seq, 0);
    EXPECT_EQ(all[0].name, "x");  // the first copy stays
    EXPECT_EQ(all[0].paramsJson, R"({"level_number":5})");
    EXPECT_EQ(all[2].seq, 20);
    EXPECT_EQ(all[3].stream, b);
}

// A batch that fails part-way stores none of its events, so the resend that
// follows cannot leave gaps or half a batch behind.
TEST_P(StorageTest, ABatchThatFailsPartWayStoresNothing) {
    // The trigger lets ordinary rows through and rejects the one named "poison". Placed second of
    // three, it fails after a good row has been inserted, so a storage that committed row by row
    // would leave a count of 1.
    const bool poisoned =
        GetParam() == Backend::Sqlite
            ? Exec("CREATE TRIGGER poison BEFORE INSERT ON analytics_events WHEN NEW.name = 'poison' "
                   "BEGIN SELECT RAISE(ABORT, 'poisoned'); END;")
            : Exec("CREATE FUNCTION poison() RETURNS trigger AS $$ BEGIN IF NEW.name = 'poison' THEN "
                   "RAISE EXCEPTION 'poisoned'; END IF; RETURN NEW; END $$ LANGUAGE plpgsql; "
                   "CREATE TRIGGER poison BEFORE INSERT ON analytics_events FOR EACH ROW EXECUTE FUNCTION poison();");
    ASSERT_TRUE(poisoned);
    const std::string s = "dddddddddddddddd";
    EXPECT_FALSE(storage->AddAnalytics({Event(s, 0, "ok"), Event(s, 1, "poison"), Event(s, 2, "ok")}));
    EXPECT_EQ(storage->CountAnalytics(), 0);
    // The storage is still usable afterwards.
    auto next = storage->AddAnalytics({Event(s, 0, "ok"), Event(s, 2, "ok")});
    ASSERT_TRUE(next);
    // Seq 0 counts as accepted and not as a duplicate, which shows that its first insert was
    // undone. PostgreSQL also refuses further statements in a failed transaction until it is
    // rolled back, so this call checks that as well.
    EXPECT_EQ(next->accepted, 2);
}

TEST_P(StorageTest, StreamsBindToTheirFirstSecretAndExportsPageInOrder) {
    struct Case {
        const char* name;
        const char* stream;
        const char* secretHash;
        StreamClaim claim;
    };
    // The rows run in order and build on each other: oldgame1 must still be open when h1 arrives,
    // and bound to h1 when h2 and the empty hash are turned away.
    const Case cases[] = {
        {"a stream without a secret stays open", "oldgame1", "", StreamClaim::Open},
        {"still open", "oldgame1", "", StreamClaim::Open},
        {"the first secret binds it", "oldgame1", "h1", StreamClaim::Bound},
        {"the same secret matches", "oldgame1", "h1", StreamClaim::Matches},
        {"another secret does not", "oldgame1", "h2", StreamClaim::Mismatch},
        {"nor no secret", "oldgame1", "", StreamClaim::Mismatch},
        {"another stream binds alone", "newgame1", "h2", StreamClaim::Bound},
    };
    for (const auto& c : cases) EXPECT_EQ(storage->ClaimStream(c.stream, c.secretHash), c.claim) << c.name;

    // Pages of 7 through three streams give every event once, in (stream, seq) order.
    std::vector<AnalyticsEvent> batch;
    // Streams and seqs go in unsorted, 3 x 8 = 24 events. Having 2, 9, 10 and 100 among them
    // exposes an ordering of seq as text, which would put 10 before 2.
    for (const char* stream : {"bbbbbbbb", "aaaaaaaa", "b0000000"})
        for (std::int64_t seq : {10, 2, 33, 0, 9, 100, 4, 5}) batch.push_back(Event(stream, seq, "e"));
    ASSERT_TRUE(storage->AddAnalytics(batch));
    std::vector<std::pair<std::string, std::int64_t>> paged;
    std::string after;
    // An empty stream with seq -1 sorts before every stored event, so the first page starts at the
    // very beginning. The position is exclusive: a page holds only what comes after it.
    std::int64_t afterSeq = -1;
    // 24 events make pages of 7, 7, 7 and 3, and the fifth request comes back empty and ends the
    // loop. The limit of 10 keeps a position that fails to advance from looping for ever.
    for (int pages = 0; pages < 10; ++pages) {
        auto page = storage->ListAnalyticsPage(after, afterSeq, 7);
        // A missing page means the read failed, while an empty page means the end; mixing them up
        // would make a broken export look complete.
        ASSERT_TRUE(page);
        if (page->empty()) break;
        for (const auto& e : *page) paged.emplace_back(e.stream, e.seq);
        // Both parts of the position are needed because pages break inside a stream: the first
        // ends at aaaaaaaa/33, and the next must begin with aaaaaaaa/100. Going on by stream alone
        // would drop that event.
        after = page->back().stream;
        afterSeq = page->back().seq;
    }
    std::vector<std::pair<std::string, std::int64_t>> all;
    for (const auto& e : storage->ListAnalytics()) all.emplace_back(e.stream, e.seq);
    EXPECT_EQ(paged, all);
    ASSERT_EQ(paged.size(), 24u);
    EXPECT_EQ(paged.front(), (std::pair<std::string, std::int64_t>{"aaaaaaaa", 0}));
    EXPECT_EQ(paged[8], (std::pair<std::string, std::int64_t>{"b0000000", 0}));
    EXPECT_TRUE(std::is_sorted(paged.begin(), paged.end()));
}

// The generator replaces GoogleTest's default index suffixes, so a failing case is reported under
// its backend's name.
INSTANTIATE_TEST_SUITE_P(Backends, StorageTest, ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         [](const auto& info) { return BackendName(info.param); });

// A database restart cuts the service's connection: the call that meets the
// cut fails (its sender retries), the next ones reconnect, nothing stored is lost.
// A database made by an earlier service: one unsplit events table, rolled up
// per event. The service starts on it, keeps its rows and rolls up once.
TEST(PostgresUpgrade, ADatabaseFromBeforeKeepsItsTableAndItsEvents) {
    if (test::PostgresServer::FindBinaries().empty())
        GTEST_SKIP() << "PostgreSQL's initdb and postgres are not installed (scripts/setup.sh installs them)";
    test::PostgresServer postgres;
    ASSERT_TRUE(postgres.Start()) << postgres.error();
    PGconn* conn = PQconnectdb(postgres.Connection().c_str());
    // The old row goes in before the trigger exists, since the trigger's function raises an error
    // on every insert. The AddAnalytics call below can thus succeed only if opening the stores has
    // put that trigger out of action.
    PGresult* made = PQexec(conn,
                            "CREATE TABLE analytics_events (stream TEXT COLLATE \"C\" NOT NULL, seq BIGINT NOT NULL, "
                            "package_id TEXT NOT NULL, name TEXT NOT NULL, event_time TEXT NOT NULL, params TEXT NOT NULL, "
                            "received_at TEXT NOT NULL, PRIMARY KEY (stream, seq)); "
                            "INSERT INTO analytics_events VALUES ('oldinstall', 0, 'p', 'game_start', '', '{}', '2026-12-01 10:00:00'); "
                            "CREATE FUNCTION console_rollup() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                            "RAISE EXCEPTION 'the per-event rollup still runs'; END $$; "
                            "CREATE TRIGGER console_rollup AFTER INSERT ON analytics_events FOR EACH ROW "
                            "EXECUTE FUNCTION console_rollup();");
    ASSERT_EQ(PQresultStatus(made), PGRES_COMMAND_OK) << PQerrorMessage(conn);
    PQclear(made);
    PQfinish(conn);

    auto storage = OpenPostgresStorage(postgres.Connection());
    ASSERT_TRUE(storage);
    auto console = OpenPostgresConsoleStore(postgres.Connection());
    ASSERT_TRUE(console);
    const auto stored = storage->AddAnalytics({{"oldinstall", 1, "p", "game_win_level", "2026-12-20 10:00:00",
                                                "{\"level_number\":2}"}});
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->accepted, 1);
    EXPECT_EQ(storage->CountAnalytics(), 2);
    const auto counts = console->Counts("2026-12-20", "2026-12-20", {"game_win_level"}, -1, false, true);
    ASSERT_EQ(counts.size(), 1u);
    // The level comes from level_number in the event's params, and a count of 1 shows the event
    // was rolled up exactly once.
    EXPECT_EQ(counts[0].level, 2);
    EXPECT_EQ(counts[0].n, 1);
}

TEST(PostgresRestart, StorageReconnectsAfterTheDatabaseRestarts) {
    if (test::PostgresServer::FindBinaries().empty())
        GTEST_SKIP() << "PostgreSQL's initdb and postgres are not installed (scripts/setup.sh installs them)";
    test::PostgresServer postgres;
    ASSERT_TRUE(postgres.Start()) << postgres.error();
    auto storage = OpenPostgresStorage(postgres.Connection());
    ASSERT_TRUE(storage);
    const AnalyticsEvent first{"cccccccccccccccc", 0, "p", "before", "", "{}"};
    ASSERT_TRUE(storage->AddAnalytics({first}));
    ASSERT_TRUE(postgres.Restart()) << postgres.error();

    const AnalyticsEvent second{"cccccccccccccccc", 1, "p", "after", "", "{}"};
    std::optional<BatchResult> stored;
    // The first attempt may meet the cut connection and fail; the second has to succeed on a new
    // one. Stopping at the first success matters, as a further send would report the event as a
    // duplicate and not as accepted.
    for (int attempt = 0; attempt < 2 && !stored; ++attempt) stored = storage->AddAnalytics({second});
    ASSERT_TRUE(stored) << "still failing after a reconnect";
    EXPECT_EQ(stored->accepted, 1);
    EXPECT_EQ(storage->CountAnalytics(), 2);
    FeedbackEntry entry;
    entry.kind = "visit";
    entry.packageId = "p";
    EXPECT_TRUE(storage->AddFeedback(entry));
}

// Two service processes on one database receive the same batches at once,
// as two machines behind one address would: every event is stored once.
TEST(SharedPostgres, TwoServicesStoreEachEventOnce) {
    if (test::PostgresServer::FindBinaries().empty())
        GTEST_SKIP() << "PostgreSQL's initdb and postgres are not installed (scripts/setup.sh installs them)";
    test::PostgresServer postgres;
    ASSERT_TRUE(postgres.Start()) << postgres.error();
    ASSERT_TRUE(postgres.CreateDatabase("shared")) << postgres.error();
    test::TempDataDir dirA, dirB;
    test::ServiceProcess a, b;
    ASSERT_TRUE(a.Start(test::ServiceProcess::Config{dirA.path(), 0, 0, postgres.Connection("shared"), {}})) << a.readyLine();
    ASSERT_TRUE(b.Start(test::ServiceProcess::Config{dirB.path(), 0, 0, postgres.Connection("shared"), {}})) << b.readyLine();
    // If the services fell back to separate stores, each would accept all 500 events, so the
    // shared backend is confirmed before the counts are trusted.
    EXPECT_NE(a.readyLine().find("storage=postgresql"), std::string::npos);

    constexpr int kBatches = 20, kPerBatch = 25;
    // Runs once on each thread with its own client and its own counter, so no locking is needed;
    // the counters are read only after both joins.
    auto send = [&](const std::string& base, int& accepted) {
        httplib::Client client(base);
        for (int batch = 0; batch < kBatches; ++batch) {
            nlohmann::json events = nlohmann::json::array();
            for (int i = 0; i < kPerBatch; ++i)
                events.push_back({{"seq", batch * kPerBatch + i}, {"event", "e"}, {"t", "2026-12-24 10:00:00"}});
            auto r = client.Post("/analytics/batch", httplib::Params{{"stream", "0123456789abcdef"},
                                                                     {"events", events.dump()}});
            if (r && r->status == 200) accepted += nlohmann::json::parse(r->body)["accepted"].get<int>();
        }
    };
    int acceptedA = 0, acceptedB = 0;
    std::thread ta(send, a.httpBase(), std::ref(acceptedA));
    std::thread tb(send, b.httpBase(), std::ref(acceptedB));
    ta.join();
    tb.join();
    // Both senders post the same stream with seqs 0 to 499 (batch 3, item 4 is 3 * 25 + 4 = 79).
    // The sum is 500 only if each event is accepted by exactly one service: double acceptance
    // would raise it, a lost batch could lower it.
    EXPECT_EQ(acceptedA + acceptedB, kBatches * kPerBatch);

    httplib::Client admin(a.httpBase());
    auto listed = admin.Get("/admin/analytics.jsonl");
    ASSERT_TRUE(listed);
    // The export writes one line per event, so counting newlines checks the stored rows
    // independently of what the services reported.
    EXPECT_EQ(std::count(listed->body.begin(), listed->body.end(), '\n'), kBatches * kPerBatch);
    // Feedback sent to one is listed by the other.
    ASSERT_TRUE(httplib::Client(b.httpBase()).Get("/index.php/fb?id=shared.pkg&dev=d&ver=1&star=-1"));
    EXPECT_NE(admin.Get("/admin")->body.find("shared.pkg"), std::string::npos);
}

// While the database is away the admin page says so, instead of a count of -1.
TEST(PostgresDown, TheAdminPageSaysTheDatabaseCannotBeReached) {
    if (test::PostgresServer::FindBinaries().empty())
        GTEST_SKIP() << "PostgreSQL's initdb and postgres are not installed (scripts/setup.sh installs them)";
    test::PostgresServer postgres;
    ASSERT_TRUE(postgres.Start()) << postgres.error();
    test::TempDataDir dir;
    test::ServiceProcess service;
    ASSERT_TRUE(service.Start(test::ServiceProcess::Config{dir.path(), 0, 0, postgres.Connection(), {}}));
    httplib::Client admin(service.httpBase());
    // Longer than the client's default, to leave the page time to answer while the service finds
    // its database gone.
    admin.set_read_timeout(15);
    // Seeing a proper count first shows that the later message comes from stopping the database
    // and not from a service that never reached it.
    EXPECT_NE(admin.Get("/admin")->body.find("Analytics events stored: 0."), std::string::npos);
    postgres.Stop();
    auto page = admin.Get("/admin");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->body.find("-1"), std::string::npos);
    EXPECT_NE(page->body.find("The database cannot be reached just now"), std::string::npos);
    // An export cannot pass for a whole one: it is cut short.
    auto exported = admin.Get("/admin/analytics.jsonl");
    // A dropped response, a status other than 200 or an empty body all pass; a 200 with content
    // does not.
    EXPECT_FALSE(exported && exported->status == 200 && exported->body.empty() == false);
    EXPECT_TRUE(service.Stop());
}

}  // namespace
}  // namespace bv::service
