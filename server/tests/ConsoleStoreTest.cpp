// The console's store on both backends: versions with their conflict, the
// rollout's numbering, sessions, pictures, and above all the rollups the
// database keeps as events arrive (a known set of events, counted once).
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <atomic>
#include <map>
#include <thread>

#include <random>

#include "storage/ConsoleStore.h"
#include "storage/Storage.h"
#include "support/PostgresServer.h"
#include "support/TempDataDir.h"
#include "tests/StorageBackends.h"

namespace bv::service {
namespace {

// Two objects share one database: `storage` takes in events and feedback, and `store` turns the
// events into counts and keeps the console's own tables. Stored events wait in a queue until a
// fold adds them to the counts; reading the counts folds what is waiting, so most tests never call
// FoldEvents themselves.
class ConsoleStoreTest : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override {
        // Both must open the same database. The storage comes first, as the console's counts are
        // fed by the events table.
        if (GetParam() == Backend::Sqlite) {
            storage = OpenSqliteStorage(dir / "service.sqlite");
            store = OpenSqliteConsoleStore(dir / "service.sqlite");
        } else {
            // The skip ends SetUp and the test body is not run, so the SQLite runs still give a
            // result.
            if (test::PostgresServer::FindBinaries().empty())
                GTEST_SKIP() << "PostgreSQL's initdb and postgres are not installed (scripts/setup.sh installs them)";
            ASSERT_TRUE(postgres.Start()) << postgres.error();
            storage = OpenPostgresStorage(postgres.Connection());
            store = OpenPostgresConsoleStore(postgres.Connection());
        }
        ASSERT_TRUE(storage);
        ASSERT_TRUE(store);
    }

    // Builds one event. Level 0 stands for "no level" and gives the parameters "{}"; level 2 gives
    // {"level_number":2}.
    static AnalyticsEvent E(const std::string& stream, std::int64_t seq, const std::string& name, const std::string& time,
                            int level = 0) {
        return {stream, seq, "com.brickvolley.game", name, time,
                level ? "{\"level_number\":" + std::to_string(level) + "}" : std::string("{}")};
    }

    // Another service's storage and console store on the same database.
    std::unique_ptr<Storage> OpenStorage() {
        return GetParam() == Backend::Sqlite ? OpenSqliteStorage(dir / "service.sqlite")
                                             : OpenPostgresStorage(postgres.Connection());
    }
    std::unique_ptr<ConsoleStore> OpenStore() {
        return GetParam() == Backend::Sqlite ? OpenSqliteConsoleStore(dir / "service.sqlite")
                                             : OpenPostgresConsoleStore(postgres.Connection());
    }
    // SQL run on a connection of its own, as an operator's client would.
    ::testing::AssertionResult Raw(const std::string& sql) {
        if (GetParam() == Backend::Sqlite) {
            sqlite3* db = nullptr;
            sqlite3_open((dir / "service.sqlite").c_str(), &db);
            char* error = nullptr;
            const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
            // The message belongs to SQLite and is freed on the next line, so it is copied first.
            std::string why = error ? error : "";
            sqlite3_free(error);
            sqlite3_close(db);
            return rc == SQLITE_OK ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << why;
        }
        PGconn* c = PQconnectdb(postgres.Connection().c_str());
        PGresult* r = PQexec(c, sql.c_str());
        // Statements that return rows and those that do not report success with different codes;
        // both are fine here.
        const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK;
        // This text belongs to the connection, so it has to be copied before PQfinish.
        std::string why = PQerrorMessage(c);
        PQclear(r);
        PQfinish(c);
        return ok ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << why;
    }

    // Adds up the rows that match exactly and gives 0 when there are none. The defaults match a
    // query that was not split by level or day, where rows carry level 0 and an empty day. After a
    // query split by day, the day must be passed or nothing matches.
    std::int64_t Count(const std::vector<CountRow>& rows, const std::string& name, int level = 0, const std::string& day = "",
                       int group = 0) {
        std::int64_t n = 0;
        for (const auto& r : rows)
            if (r.name == name && r.level == level && r.day == day && r.group == group) n += r.n;
        return n;
    }

    // Reverse destruction closes both stores before the server stops and the folder is removed, so
    // they stay declared last.
    test::TempDataDir dir;
    test::PostgresServer postgres;
    std::unique_ptr<Storage> storage;
    std::unique_ptr<ConsoleStore> store;
};

// Install `a` plays two levels in two sessions, install `b` arrives a day later, and the expected
// counts can be worked out by hand from the lists below. One event is sent twice to show that a
// repeat is neither stored nor counted again.
TEST_P(ConsoleStoreTest, RollupsCountAKnownSetOfEventsOnce) {
    const std::string a = "aaaa0001", b = "0000abcd";
    ASSERT_TRUE(storage->AddAnalytics({
        E(a, 0, "game_play_level", "2026-12-20 10:00:00", 1), E(a, 1, "game_win_level", "2026-12-20 10:02:00", 1),
        E(a, 2, "game_play_level", "2026-12-20 10:05:00", 2), E(a, 3, "game_out_of_move_level", "2026-12-20 10:09:00", 2),
        E(a, 4, "watch_video", "2026-12-20 10:09:30"),         E(a, 5, "game_lose_level", "2026-12-20 10:12:00", 2),
        // 48 minutes later: a second session of the same install.
        E(a, 6, "game_play_level", "2026-12-20 11:00:00", 2),
    }));
    // The same events sent again (a lost answer) and a new install the next day.
    const auto again = storage->AddAnalytics({E(a, 0, "game_play_level", "2026-12-20 10:00:00", 1),
                                              E(b, 0, "game_play_level", "2026-12-21 09:00:00", 1),
                                              E(b, 1, "game_lose_level", "2026-12-21 09:01:00", 1),
                                              E(b, 2, "$install", "2026-12-21 09:02:00")});
    ASSERT_TRUE(again);
    EXPECT_EQ(again->duplicates, 1);

    const std::vector<std::string> funnel = {"game_play_level", "game_win_level", "game_lose_level", "game_out_of_move_level",
                                             "watch_video"};
    // The arguments after the names are the rollout (-1 takes all of them), whether to split by
    // day, and whether to split by level.
    const auto levels = store->Counts("2026-12-01", "2026-12-31", funnel, -1, false, true);
    // One start from each install; level 2 below has two starts, both by `a`, at 10:05 and 11:00.
    EXPECT_EQ(Count(levels, "game_play_level", 1), 2);
    EXPECT_EQ(Count(levels, "game_win_level", 1), 1);
    EXPECT_EQ(Count(levels, "game_lose_level", 1), 1);
    EXPECT_EQ(Count(levels, "game_play_level", 2), 2);
    EXPECT_EQ(Count(levels, "game_lose_level", 2), 1);
    EXPECT_EQ(Count(levels, "game_out_of_move_level", 2), 1);
    EXPECT_EQ(Count(levels, "watch_video", 2), 1) << "a continue counts on the level being played";

    // Split by day this time. The 48 minutes between 10:12 and 11:00 exceed the 30-minute gap, so
    // `a` has two sessions on the 20th but is one active install.
    const auto days = store->Counts("2026-12-01", "2026-12-31", {"$install", "$active", "$session"}, -1, true, false);
    EXPECT_EQ(Count(days, "$install", 0, "2026-12-20"), 1);
    EXPECT_EQ(Count(days, "$install", 0, "2026-12-21"), 1) << "an event named like a rollup is not counted as one";
    EXPECT_EQ(Count(days, "$active", 0, "2026-12-20"), 1);
    EXPECT_EQ(Count(days, "$session", 0, "2026-12-20"), 2);
    EXPECT_EQ(Count(days, "$session", 0, "2026-12-21"), 1);

    // The range is inclusive and nothing leaks from outside it.
    const auto one = store->Counts("2026-12-21", "2026-12-21", funnel, -1, false, false);
    EXPECT_EQ(Count(one, "game_play_level"), 1);

    const auto stops = store->StopLevels();
    // Pairs of level and number of installs that got no further: `b` stopped at 1 and `a` at 2.
    EXPECT_EQ(stops, (std::vector<std::pair<int, std::int64_t>>{{1, 1}, {2, 1}}));
}

// What the rollup knows of an install (last event, level being played, highest level started) has
// to survive the end of a batch. The third batch crosses midnight, and the fourth mixes a new
// install with a video that belongs to a level started three batches earlier.
TEST_P(ConsoleStoreTest, RollupsCarryAnInstallsStateFromBatchToBatch) {
    const std::string x = "xxxx0001", y = "yyyy0002";
    // Each row a batch of its own, stored in this order.
    const std::vector<std::vector<AnalyticsEvent>> batches = {
        {E(x, 0, "game_play_level", "2026-12-20 10:00:00", 3), E(x, 1, "watch_video", "2026-12-20 10:01:00")},
        {E(x, 2, "game_play_level", "2026-12-20 10:10:00", 5), E(x, 3, "watch_video", "2026-12-20 10:11:00"),
         E(x, 4, "game_play_level", "2026-12-20 10:12:00", 4), E(x, 5, "watch_video", "2026-12-20 10:13:00")},
        {E(x, 6, "game_win_level", "2026-12-20 11:00:00", 4), E(x, 7, "game_win_level", "2026-12-21 08:00:00", 4)},
        {E(y, 0, "game_play_level", "2026-12-20 12:00:00", 5), E(x, 8, "watch_video", "2026-12-21 08:05:00")},
    };
    for (const auto& b : batches) ASSERT_TRUE(storage->AddAnalytics(b));

    // The videos of `x` go to levels 3, 5 and 4 as it starts them. The one at 08:05 the next day
    // has no start in its own batch and falls to level 4 again, which makes 2 there.
    const auto levels = store->Counts("2026-12-01", "2026-12-31", {"game_play_level", "watch_video"}, -1, false, true);
    struct Case {
        const char* name;
        int level;
        std::int64_t n;
    };
    for (const Case& c : {Case{"game_play_level", 3, 1}, Case{"game_play_level", 5, 2}, Case{"game_play_level", 4, 1},
                          Case{"watch_video", 3, 1}, Case{"watch_video", 5, 1},
                          // The level being played is the last one started, not the highest.
                          Case{"watch_video", 4, 2}})
        EXPECT_EQ(Count(levels, c.name, c.level), c.n) << c.name << " " << c.level;

    // The three sessions on the 20th are x at 10:00, x again at 11:00 after 47 minutes, and y at
    // 12:00. The win at 08:00 on the 21st opens another session, but x is not a new install that
    // day.
    const auto days = store->Counts("2026-12-01", "2026-12-31", {"$install", "$active", "$session"}, -1, true, false);
    struct DayCase {
        const char* name;
        const char* day;
        std::int64_t n;
    };
    for (const DayCase& c : {DayCase{"$install", "2026-12-20", 2}, DayCase{"$install", "2026-12-21", 0},
                             DayCase{"$active", "2026-12-20", 2}, DayCase{"$active", "2026-12-21", 1},
                             DayCase{"$session", "2026-12-20", 3}, DayCase{"$session", "2026-12-21", 1}})
        EXPECT_EQ(Count(days, c.name, 0, c.day), c.n) << c.name << " " << c.day;
    // x's stop level moved from 3 to 5; y stopped at 5 too.
    EXPECT_EQ(store->StopLevels(), (std::vector<std::pair<int, std::int64_t>>{{5, 2}}));
}

// All batches raise the same few counters, so an update lost between threads would show up as a
// total that is too low. The 8 threads share one Storage object and send 50 batches each, which
// makes 400 installs.
TEST_P(ConsoleStoreTest, ConcurrentBatchesAreEachCountedOnce) {
    constexpr int kThreads = 8, kBatches = 50, kPerBatch = 10;
    std::vector<std::thread> threads;
    std::atomic<int> failed{0};
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int b = 0; b < kBatches; ++b) {
                // A new install each batch, all on the same day and levels: the same counters every time.
                const std::string stream = "conc" + std::to_string(t) + "x" + std::to_string(1000 + b);
                std::vector<AnalyticsEvent> batch;
                // Event 0 starts level 1; the nine others are wins spread over levels 1 to 3.
                for (int i = 0; i < kPerBatch; ++i)
                    batch.push_back(E(stream, i, i == 0 ? "game_play_level" : "game_win_level", "2026-12-20 10:00:00",
                                      1 + i % 3));
                // Failures are gathered in an atomic and checked after the join, since an ASSERT
                // in a worker thread would end only that thread's function.
                if (!storage->AddAnalytics(batch)) ++failed;
            }
        });
    for (auto& th : threads) th.join();
    ASSERT_EQ(failed, 0);
    const int installs = kThreads * kBatches;
    // Without a split by level the wins of all three levels fall into one row: 400 installs times
    // 9 is 3600.
    const auto counts = store->Counts("2026-12-20", "2026-12-20", {"game_win_level", "game_play_level", "$install"}, -1,
                                      false, false);
    EXPECT_EQ(Count(counts, "game_win_level"), installs * (kPerBatch - 1));
    EXPECT_EQ(Count(counts, "game_play_level"), installs);
    EXPECT_EQ(Count(counts, "$install"), installs);
    // A win does not move the stop level, a start does. Each install started level 1 alone, so all
    // 400 stop there despite wins on 2 and 3.
    EXPECT_EQ(store->StopLevels(), (std::vector<std::pair<int, std::int64_t>>{{1, installs}}));
}

// Four services store a crowd's batches at once (some sent twice, to two of
// them, as a retry after a lost answer would) while three fold: each event
// counted once, each install's state carried from batch to batch.
TEST_P(ConsoleStoreTest, EventsStoredByServicesAtOnceAreEachCountedOnceWhileTheyFold) {
    constexpr int kServices = 4, kWriters = 8, kStreamsPerWriter = 6, kBatches = 8, kPerBatch = 10;
    std::vector<std::unique_ptr<Storage>> storages;
    // The first service takes over the fixture's storage, which is empty afterwards; use
    // `storages` from here on. The fixture's `store` stays out of the folding and reads the
    // result.
    for (int i = 0; i < kServices; ++i) storages.push_back(i == 0 ? std::move(storage) : OpenStorage());
    std::vector<std::unique_ptr<ConsoleStore>> folders;
    for (int i = 0; i < 3; ++i) folders.push_back(OpenStore());
    // Checked before a thread exists: leaving the test with running threads would end the whole
    // process.
    for (const auto& s : storages) ASSERT_TRUE(s);
    for (const auto& f : folders) ASSERT_TRUE(f);

    std::atomic<bool> writing{true};
    std::atomic<int> failed{0}, folds{0};
    std::vector<std::thread> threads;
    // One folder passes true and the others false, so both ways of folding run side by side. Their
    // pauses of 1, 2 and 3 milliseconds keep them from moving in step.
    for (int f = 0; f < 3; ++f)
        threads.emplace_back([&, f] {
            while (writing) {
                // The result tests false on failure; finding nothing to fold is a success and must
                // not be counted here.
                if (!folders[f]->FoldEvents(f == 0)) ++failed;
                ++folds;
                std::this_thread::sleep_for(std::chrono::milliseconds(1 + f));
            }
        });
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w)
        writers.emplace_back([&, w] {
            for (int b = 0; b < kBatches; ++b)
                for (int k = 0; k < kStreamsPerWriter; ++k) {
                    // An install plays level b+1 then wins it, ten events a batch, 5 minutes apart.
                    const std::string stream = "w" + std::to_string(w) + "k" + std::to_string(k) + "install";
                    std::vector<AnalyticsEvent> batch;
                    for (int i = 0; i < kPerBatch; ++i) {
                        // Batch b starts at 10:00 plus 5b minutes and its events are a second
                        // apart: batch 0 runs from 10:00:00 to 10:00:09 and batch 7 starts at
                        // 10:35:00. No pause reaches 30 minutes, so an install has one session.
                        const int minute = b * 5;
                        char t[32];
                        std::snprintf(t, sizeof t, "2026-12-20 10:%02d:%02d", minute, i);
                        // The numbers run on across batches, 0 to 9, then 10 to 19, up to 79. A
                        // number used twice in a stream would be dropped as a duplicate.
                        batch.push_back(E(stream, b * kPerBatch + i, i == 0 ? "game_play_level" : "game_win_level", t, b + 1));
                    }
                    // The service changes with each batch, so an install's state must travel
                    // through the database and cannot live in one service's memory.
                    if (!storages[(w + b) % kServices]->AddAnalytics(batch)) ++failed;
                    // About a third of the batches go to the next service as well. There they
                    // consist of duplicates alone, which still counts as a successful store.
                    if ((b + k) % 3 == 0 && !storages[(w + b + 1) % kServices]->AddAnalytics(batch)) ++failed;
                }
        });
    // Writers first, then the flag, then the folders; joining the folders earlier would wait
    // forever, because they run until the flag drops.
    for (auto& t : writers) t.join();
    writing = false;
    for (auto& t : threads) t.join();
    ASSERT_EQ(failed, 0);
    // More than one fold for each folder on average, so folding did go on beside the writes.
    EXPECT_GT(folds, 3);

    // 8 writers with 6 installs each make 48. Every level therefore has 48 starts and 48 times 9,
    // or 432, wins.
    const std::int64_t installs = kWriters * kStreamsPerWriter;
    const auto counts = store->Counts("2026-12-20", "2026-12-20",
                                      {"game_win_level", "game_play_level", "$install", "$session", "$active"}, -1, false,
                                      true);
    for (int level = 1; level <= kBatches; ++level) {
        EXPECT_EQ(Count(counts, "game_play_level", level), installs) << level;
        EXPECT_EQ(Count(counts, "game_win_level", level), installs * (kPerBatch - 1)) << level;
    }
    // Counts that belong to no level stay in rows with level 0, even when the query splits by
    // level.
    EXPECT_EQ(Count(counts, "$install"), installs);
    EXPECT_EQ(Count(counts, "$session"), installs) << "35 minutes of play, never a 30-minute gap";
    EXPECT_EQ(Count(counts, "$active"), installs);
    // Every install's last start was level 8.
    EXPECT_EQ(store->StopLevels(), (std::vector<std::pair<int, std::int64_t>>{{kBatches, installs}}));
    EXPECT_EQ(store->FoldEvents(true), 0) << "nothing is left queued once the counts are read";
}

// A fold that fails at any of its writes (here a trap on the table, as a
// kill or a lost connection at that point would) leaves every count as it
// was and the queue whole; the next fold counts those events once.
TEST_P(ConsoleStoreTest, AFoldCutShortCountsNothingAndTheNextCountsItOnce) {
    const bool sqlite = GetParam() == Backend::Sqlite;
    // PostgreSQL triggers need a function to call, made once here for all cases. SQLite triggers
    // carry their own body, so it gets a statement that changes nothing.
    ASSERT_TRUE(Raw(sqlite ? "SELECT 1"
                           : "CREATE FUNCTION test_cut() RETURNS trigger LANGUAGE plpgsql AS "
                             "$$ BEGIN RAISE EXCEPTION 'cut short'; END $$"));
    // The tables a fold writes to, each made to fail in turn. The queue is the telling one: if the
    // counts stayed while the queue could not be cleared, the next fold would count the same
    // events again.
    const std::vector<std::string> cuts = {"console_installs", "console_active", "console_daily", "console_stop",
                                           "console_fold_queue"};
    const std::vector<std::string> names = {"game_play_level", "game_win_level", "$install", "$session", "$active"};
    // Two installs start before the cuts; each case brings one new and moves an old one on.
    ASSERT_TRUE(storage->AddAnalytics({E("old00001", 0, "game_play_level", "2026-12-20 09:00:00", 1),
                                       E("old00002", 0, "game_play_level", "2026-12-20 09:00:00", 1)}));
    // Folds the two starting installs while no trap is set, so that each case compares against
    // settled counts.
    ASSERT_TRUE(store->FoldEvents(true));
    for (std::size_t i = 0; i < cuts.size(); ++i) {
        SCOPED_TRACE(cuts[i]);
        const auto before = store->Counts("2026-12-20", "2026-12-20", names, -1, false, true);
        const auto stopsBefore = store->StopLevels();
        // Levels 10 to 14, one per case, so the rows a case adds cannot be mixed up with an
        // earlier one's.
        const int level = 10 + static_cast<int>(i);
        // The new install starts and wins the level; old00001 starts it too, at 11:00 in the first
        // case and an hour later in each one after, which opens a new session every time.
        ASSERT_TRUE(storage->AddAnalytics({E("new0000" + std::to_string(i), 0, "game_play_level", "2026-12-20 10:00:00", level),
                                           E("new0000" + std::to_string(i), 1, "game_win_level", "2026-12-20 10:01:00", level),
                                           E("old00001", 1 + static_cast<int>(i), "game_play_level",
                                             "2026-12-20 1" + std::to_string(1 + i) + ":00:00", level)}));
        const std::string t = cuts[i];
        // SQLite takes one trigger per kind of write, so it needs three where PostgreSQL names all
        // three in one. The trap must cover each kind, as a fold may insert, update or delete.
        ASSERT_TRUE(Raw(sqlite ? "CREATE TRIGGER cut_i BEFORE INSERT ON " + t + " BEGIN SELECT RAISE(ABORT, 'cut short'); END; "
                                 "CREATE TRIGGER cut_u BEFORE UPDATE ON " + t + " BEGIN SELECT RAISE(ABORT, 'cut short'); END; "
                                 "CREATE TRIGGER cut_d BEFORE DELETE ON " + t + " BEGIN SELECT RAISE(ABORT, 'cut short'); END;"
                               : "CREATE TRIGGER cut BEFORE INSERT OR UPDATE OR DELETE ON " + t +
                                     " FOR EACH ROW EXECUTE FUNCTION test_cut()"));
        EXPECT_FALSE(store->FoldEvents(true));
        // With the trap still set, reading must go on answering with the old counts. The size
        // catches rows that were added, the loop below catches values that changed.
        EXPECT_EQ(store->Counts("2026-12-20", "2026-12-20", names, -1, false, true).size(), before.size());
        const auto during = store->Counts("2026-12-20", "2026-12-20", names, -1, false, true);
        for (const auto& row : during) EXPECT_EQ(row.n, Count(before, row.name, row.level)) << row.name << " " << row.level;
        EXPECT_EQ(store->StopLevels(), stopsBefore);
        ASSERT_TRUE(Raw(sqlite ? "DROP TRIGGER cut_i; DROP TRIGGER cut_u; DROP TRIGGER cut_d;" : "DROP TRIGGER cut ON " + t));

        // No explicit fold is needed once the trap is gone: reading brings in the events that were
        // left in the queue.
        const auto after = store->Counts("2026-12-20", "2026-12-20", names, -1, false, true);
        // One start by the new install and one by old00001; only the new install won.
        EXPECT_EQ(Count(after, "game_play_level", level), 2);
        EXPECT_EQ(Count(after, "game_win_level", level), 1);
        EXPECT_EQ(Count(after, "$install"), Count(before, "$install") + 1);
        EXPECT_EQ(Count(after, "$session"), Count(before, "$session") + 2) << "the new install's, and the old one's an hour on";
        EXPECT_EQ(Count(after, "$active"), Count(before, "$active") + 1);
        // The expected stops are worked out from those before the case. In the first, level 1 held
        // both old installs: it drops to 1 and level 10 gets 2. In the second, old00001 leaves
        // level 10, so 10 drops to 1 and level 11 gets 2. old00002 stays at level 1 throughout.
        std::map<int, std::int64_t> stops(stopsBefore.begin(), stopsBefore.end());
        ++stops[level];  // the new install
        --stops[i == 0 ? 1 : level - 1];
        ++stops[level];  // old00001 moved on
        std::erase_if(stops, [](const auto& kv) { return kv.second == 0; });
        const auto got = store->StopLevels();
        const std::map<int, std::int64_t> gotStops(got.begin(), got.end());
        EXPECT_EQ(gotStops, stops);
    }
}

// The rollout changes before the events are folded: they are still counted
// under the rollout they were stored under.
TEST_P(ConsoleStoreTest, EventsKeepTheRolloutTheyWereStoredUnder) {
    // The arguments are the base version, the trial version and the share of installs in the
    // trial. At 100 the bucket of 90 that this install has falls inside the trial, so its events
    // land in group 1.
    ASSERT_TRUE(store->SetRollout(1, 2, 100));
    const std::int64_t first = store->Rollout().rid;
    ASSERT_TRUE(storage->AddAnalytics({E("aaaa0001", 0, "early", "2026-12-20 10:00:00")}));
    ASSERT_TRUE(store->SetRollout(1, 3, 100));
    const std::int64_t second = store->Rollout().rid;
    ASSERT_NE(first, second);
    ASSERT_TRUE(storage->AddAnalytics({E("aaaa0001", 1, "late", "2026-12-20 10:01:00")}));
    // No trial version means no rollout, and events stored now go under number 0.
    ASSERT_TRUE(store->SetRollout(1, 0, 0));
    ASSERT_TRUE(storage->AddAnalytics({E("aaaa0001", 2, "off", "2026-12-20 10:02:00")}));
    struct Case {
        std::int64_t rid;
        const char* name;
        std::int64_t n;
    };
    // Each event is looked for under its own rollout and under a neighbour's, where it must be
    // missing; a fold that used the current rollout would put all three under 0.
    for (const Case& c : {Case{first, "early", 1}, Case{first, "late", 0}, Case{second, "late", 1}, Case{second, "early", 0},
                          Case{0, "off", 1}, Case{0, "late", 0}}) {
        const auto rows = store->Counts("2026-12-20", "2026-12-20", {c.name}, c.rid, false, false);
        // Inside a rollout the install is in the trial, group 1; with none running the group is 0.
        EXPECT_EQ(Count(rows, c.name, 0, "", c.rid > 0 ? 1 : 0), c.n) << c.rid << " " << c.name;
    }
}

// The database picks an event's group while InstallBucket gives the service's answer, and the two
// must agree. Each install gets an event name of its own, so a count row tells which group that
// one install was put in.
TEST_P(ConsoleStoreTest, EventsAreCountedInTheGroupTheServiceGivesTheirInstall) {
    ASSERT_TRUE(store->SetRollout(1, 2, 37));
    const RolloutState r = store->Rollout();
    ASSERT_GT(r.rid, 0);
    // The fixed seed gives the same 150 ids on each run, so a failure can be repeated.
    std::mt19937 random(7);
    std::vector<AnalyticsEvent> batch;
    std::vector<int> expected;
    for (int i = 0; i < 150; ++i) {
        std::string id;
        for (int k = 0; k < 32; ++k) id += "0123456789abcdef"[random() % 16];
        batch.push_back(E(id, 0, "e" + std::to_string(i), "2026-12-20 10:00:00"));
        // The trial takes buckets 0 to 36 when the share is 37.
        expected.push_back(InstallBucket(id) < 37 ? 1 : 0);
    }
    ASSERT_TRUE(storage->AddAnalytics(batch));
    std::vector<std::string> names;
    for (int i = 0; i < 150; ++i) names.push_back("e" + std::to_string(i));
    const auto rows = store->Counts("2026-12-20", "2026-12-20", names, r.rid, false, false);
    // One row per name also shows that no event was counted in two groups.
    ASSERT_EQ(rows.size(), 150u);
    int trial = 0;
    for (const auto& row : rows) {
        // The install's index is read back from the name, "e17" giving 17, because rows need not
        // come in the order the events were sent.
        EXPECT_EQ(row.group, expected[std::stoul(row.name.substr(1))]) << row.name;
        trial += row.group;
    }
    // 37 percent of 150 is about 55. The wide bounds only rule out a rule that puts nearly
    // everyone on one side, which could agree with itself and still be useless.
    EXPECT_GT(trial, 20);
    EXPECT_LT(trial, 90);
    // Another rollout's counts are apart.
    EXPECT_TRUE(store->Counts("2026-12-20", "2026-12-20", names, r.rid + 1, false, false).empty());
}

// A save names the version it was edited from, and is refused when that is no longer the head.
// Base 0 means that there is no version yet.
TEST_P(ConsoleStoreTest, TheSecondSaveOnTheSameVersionIsAConflict) {
    SettingsVersion first{0, "ana", "", "one", R"({"a":1})"};
    ASSERT_EQ(store->SaveVersion(0, first), SaveOutcome::Saved);
    // The store writes the number it assigned back into the caller's object.
    EXPECT_EQ(first.number, 1);
    // Both edits start from version 1. The first becomes version 2; the second is refused and
    // leaves no trace, so the head and its document stay those of the first.
    SettingsVersion mine{0, "ana", "", "", R"({"a":2})"}, theirs{0, "bo", "", "", R"({"a":3})"};
    EXPECT_EQ(store->SaveVersion(1, mine), SaveOutcome::Saved);
    EXPECT_EQ(store->SaveVersion(1, theirs), SaveOutcome::Conflict);
    EXPECT_EQ(store->HeadVersion(), 2);
    EXPECT_EQ(store->GetVersion(2)->doc, R"({"a":2})");
    const auto list = store->ListVersions(10);
    // Newest first: entry 0 is version 2 and entry 1 is version 1 with its note.
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].savedBy, "ana");
    EXPECT_EQ(list[1].note, "one");
}

// Counts are kept per rollout number, so saving unchanged values must not split them, while a new
// share must start afresh.
TEST_P(ConsoleStoreTest, ARolloutGetsANewNumberOnlyWhenItChanges) {
    ASSERT_TRUE(store->SetRollout(1, 2, 10));
    const auto a = store->Rollout();
    ASSERT_TRUE(store->SetRollout(1, 2, 10));
    EXPECT_EQ(store->Rollout().rid, a.rid);
    ASSERT_TRUE(store->SetRollout(1, 2, 20));
    EXPECT_GT(store->Rollout().rid, a.rid);
    ASSERT_TRUE(store->SetRollout(2, 0, 0));
    const auto off = store->Rollout();
    EXPECT_EQ(off.base, 2);
    EXPECT_EQ(off.trial, 0);
    // Switched off, the number is 0, the one events carry outside a rollout.
    EXPECT_EQ(off.rid, 0);
    // The two real rollouts, with shares 10 and 20. Neither the repeated call nor switching off
    // adds an entry.
    EXPECT_EQ(store->ListRollouts(10).size(), 2u);
}

TEST_P(ConsoleStoreTest, SessionsAndPicturesKeepWhatTheyAreGiven) {
    ASSERT_TRUE(store->PutOperator("ana", "$argon2id$x"));
    ASSERT_TRUE(store->AddSession("k1", {"ana", "c1", 100, 100}));
    // The last value is when the session was last seen: 50 here, against 100 for k1.
    ASSERT_TRUE(store->AddSession("k2", {"ana", "c2", 100, 50}));
    store->TouchSession("k1", 200);
    EXPECT_EQ(store->FindSession("k1")->lastSeen, 200);
    // The argument is a point in time, not a length: k2 was last seen at 50, before 60, and goes.
    store->RemoveIdleSessions(60);
    EXPECT_FALSE(store->FindSession("k2"));
    EXPECT_TRUE(store->RemoveOperator("ana"));
    EXPECT_FALSE(store->FindSession("k1")) << "removing an operator signs it out";
    // Removing a name that is not there is reported as false.
    EXPECT_FALSE(store->RemoveOperator("ana"));

    // The length is given because the data holds a zero byte, at which a plain C string would end
    // after four of the seven bytes. The picture must come back byte for byte, so it cannot be
    // handled as text.
    std::string bytes("\x89PNG\0\x01\xff", 7);
    ASSERT_TRUE(store->PutPicture("u-1", "image/png", bytes));
    EXPECT_EQ(store->GetPicture("u-1")->second, bytes);
    EXPECT_FALSE(store->GetPicture("u-2"));
}

TEST_P(ConsoleStoreTest, FeedbackSearchTakesTheTextLiterally) {
    for (const char* m : {"love it", "100% fun", "under_score", "the 100 levels"}) {
        FeedbackEntry e;
        e.kind = "message";
        e.packageId = "p";
        e.message = m;
        e.star = 5;
        ASSERT_TRUE(storage->AddFeedback(e));
    }
    FeedbackSearch q;
    // As an SQL pattern the percent sign would match anything, and "the 100 levels" would be found
    // too, giving 2. The underscore below would match any single character and so all four
    // messages.
    q.text = "100%";
    EXPECT_EQ(store->CountFeedback(q), 1);
    q.text = "_";
    EXPECT_EQ(store->CountFeedback(q), 1);
    // An empty text filters nothing. Newest first, the order is "the 100 levels", "under_score",
    // "100% fun", "love it", so skipping two leaves the last pair. The entries can share one
    // second, so the order cannot rest on the time alone.
    q.text = "";
    q.limit = 2;
    q.offset = 2;
    const auto page = store->SearchFeedback(q);
    ASSERT_EQ(page.size(), 2u);
    EXPECT_EQ(page[0].message, "100% fun");
    // All four gave five stars, so they fall into one row.
    EXPECT_EQ(store->FeedbackStars("2000-01-01", "2100-01-01").front().n, 4);
}

// Runs each test above once per backend; on PostgreSQL every test starts a server of its own.
INSTANTIATE_TEST_SUITE_P(Backends, ConsoleStoreTest, ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         [](const auto& info) { return BackendName(info.param); });

// A database from an earlier service rolled up in the insert: its counts so
// far stay (also those it had not folded yet), the old rollup no longer runs
// (it would fail here), and what comes after is counted once.
TEST(ConsoleStoreUpgrade, AnEarlierRollupInTheInsertGivesWayToTheFold) {
    // A loop instead of the fixture, because the old tables have to be in place before the console
    // store is opened for the first time.
    for (const Backend backend : {Backend::Sqlite, Backend::Postgres}) {
        SCOPED_TRACE(BackendName(backend));
        test::TempDataDir dir;
        test::PostgresServer postgres;
        std::unique_ptr<Storage> storage;
        std::string sql;
        if (backend == Backend::Sqlite) {
            // Opened first, since the old trigger is attached to the events table that this
            // creates.
            storage = OpenSqliteStorage(dir / "service.sqlite");
            sql = "CREATE TABLE console_daily (day TEXT NOT NULL, rid INTEGER NOT NULL, grp INTEGER NOT NULL, name TEXT NOT NULL, "
                  "level INTEGER NOT NULL, n INTEGER NOT NULL, PRIMARY KEY (day, rid, grp, name, level)) WITHOUT ROWID; "
                  "INSERT INTO console_daily VALUES ('2026-12-20', 0, 0, 'game_win_level', 3, 5); "
                  "CREATE TABLE console_stop (level INTEGER PRIMARY KEY, n INTEGER NOT NULL); "
                  "INSERT INTO console_stop VALUES (3, 4); "
                  "CREATE TRIGGER console_rollup AFTER INSERT ON analytics_events BEGIN "
                  "SELECT RAISE(ABORT, 'the per-event rollup still runs'); END;";
            sqlite3* db = nullptr;
            sqlite3_open((dir / "service.sqlite").c_str(), &db);
            ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
            sqlite3_close(db);
        } else {
            // Moves on instead of skipping, which would hide the SQLite result already gained in
            // this test.
            if (test::PostgresServer::FindBinaries().empty()) continue;
            ASSERT_TRUE(postgres.Start()) << postgres.error();
            storage = OpenPostgresStorage(postgres.Connection());
            // Besides the folded counts, this layout has rows still waiting in its two "_new"
            // tables: 2 and 1 for the wins and 2 for the stops. They must be added in, not
            // dropped. Both old triggers raise an error, so an insert succeeds only if they are
            // gone.
            sql = "CREATE TABLE console_daily (day TEXT NOT NULL, rid BIGINT NOT NULL, grp INTEGER NOT NULL, name TEXT NOT NULL, "
                  "level INTEGER NOT NULL, n BIGINT NOT NULL, PRIMARY KEY (day, rid, grp, name, level)); "
                  "INSERT INTO console_daily VALUES ('2026-12-20', 0, 0, 'game_win_level', 3, 5); "
                  "CREATE TABLE console_stop (level INTEGER PRIMARY KEY, n BIGINT NOT NULL); "
                  "INSERT INTO console_stop VALUES (3, 4); "
                  "CREATE TABLE console_daily_new (day TEXT NOT NULL, rid BIGINT NOT NULL, grp INTEGER NOT NULL, "
                  "name TEXT NOT NULL, level INTEGER NOT NULL, n BIGINT NOT NULL); "
                  "INSERT INTO console_daily_new VALUES ('2026-12-20', 0, 0, 'game_win_level', 3, 2), "
                  "('2026-12-20', 0, 0, 'game_win_level', 3, 1); "
                  "CREATE TABLE console_stop_new (level INTEGER NOT NULL, n BIGINT NOT NULL); "
                  "INSERT INTO console_stop_new VALUES (3, 2); "
                  "CREATE FUNCTION console_fold() RETURNS void LANGUAGE sql AS 'SELECT 1'; "
                  "CREATE FUNCTION console_rollup_batch() RETURNS trigger LANGUAGE plpgsql AS "
                  "$$ BEGIN RAISE EXCEPTION 'the batch rollup still runs'; END $$; "
                  "CREATE TRIGGER console_rollup_batch AFTER INSERT ON analytics_events REFERENCING NEW TABLE AS added "
                  "FOR EACH STATEMENT EXECUTE FUNCTION console_rollup_batch();";
            PGconn* c = PQconnectdb(postgres.Connection().c_str());
            PGresult* r = PQexec(c, sql.c_str());
            ASSERT_EQ(PQresultStatus(r), PGRES_COMMAND_OK) << PQerrorMessage(c);
            PQclear(r);
            PQfinish(c);
        }
        ASSERT_TRUE(storage);
        // Opening the console store is what takes the old layout over; the insert below comes
        // after it for that reason.
        auto store = backend == Backend::Sqlite ? OpenSqliteConsoleStore(dir / "service.sqlite")
                                                : OpenPostgresConsoleStore(postgres.Connection());
        ASSERT_TRUE(store);
        // One new install wins level 3, which adds to an old count, and starts level 4, which has
        // none yet.
        ASSERT_TRUE(storage->AddAnalytics({{"upgr0001", 0, "p", "game_win_level", "2026-12-20 10:00:00", "{\"level_number\":3}"},
                                           {"upgr0001", 1, "p", "game_play_level", "2026-12-20 10:01:00", "{\"level_number\":4}"}}));
        // On PostgreSQL the 5 folded wins and the waiting 2 and 1 make 8.
        const std::int64_t earlier = backend == Backend::Sqlite ? 5 : 8;
        const auto counts = store->Counts("2026-12-20", "2026-12-20", {"game_win_level", "game_play_level"}, -1, false, true);
        ASSERT_EQ(counts.size(), 2u);
        // Rows come sorted by name, so the start is entry 0 and the win entry 1.
        EXPECT_EQ(counts[1].name, "game_win_level");
        EXPECT_EQ(counts[1].n, earlier + 1);
        EXPECT_EQ(counts[0].n, 1);
        // On PostgreSQL 4 folded and 2 waiting make 6. The new install adds to level 4 and not to
        // 3, since it only won that one.
        const std::int64_t stopped = backend == Backend::Sqlite ? 4 : 6;
        EXPECT_EQ(store->StopLevels(), (std::vector<std::pair<int, std::int64_t>>{{3, stopped}, {4, 1}}));
    }
}

// The first four characters are read as a base-36 number and the remainder by 100 is the bucket;
// what follows them is ignored. "aaaa" is 10 * (46656 + 1296 + 36 + 1) = 479890, which leaves 90.
// The "ffff" after "0001" changes nothing, so the result is 1.
TEST(InstallBucket, MatchesTheBase36Rule) {
    EXPECT_EQ(InstallBucket("aaaa0001"), 90);
    EXPECT_EQ(InstallBucket("0000abcd"), 0);
    EXPECT_EQ(InstallBucket("0001ffff"), 1);
    EXPECT_EQ(InstallBucket("00a0"), 60);  // 10 * 36 = 360
}

}  // namespace
}  // namespace bv::service
