// The progress backup's addresses, answered by their handlers directly (a
// request as the listener hands it over), on SQLite and on PostgreSQL, with
// the service's clock in the test's hand.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <set>

#include "http/HttpTypes.h"
#include "profile/ProgressSnapshot.h"
#include "routes/BackupRoutes.h"
#include "storage/BackupStore.h"
#include "support/PostgresServer.h"
#include "support/TempDataDir.h"
#include "tests/StorageBackends.h"

namespace bv::service {
namespace {

using Json = nlohmann::json;

// What a test sees of a response. A body that is not JSON arrives as a discarded value instead of
// an exception, so check is_object() before reading fields when the body is in doubt.
struct Answer {
    int status = 0;
    Json body;
};

// Each test runs once per backend with its own folder, store, router and clock. Requests go
// through Post, which looks the handler up in the router; Create, Put and Code build the usual
// forms on top of it.
class BackupRoutesTest : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override {
        std::unique_ptr<SqlConnection> sql;
        if (GetParam() == Backend::Sqlite) {
            sql = OpenBackupSqlite(dir / "backups.sqlite");
        } else {
            // Skipping inside SetUp also keeps the test body from running, so a machine without
            // PostgreSQL still reports the SQLite half.
            if (test::PostgresServer::FindBinaries().empty())
                GTEST_SKIP() << "PostgreSQL's initdb and postgres are not installed (scripts/setup.sh installs them)";
            ASSERT_TRUE(postgres.Start()) << postgres.error();
            sql = OpenBackupPostgres(postgres.Connection());
        }
        ASSERT_TRUE(sql);
        store = std::make_unique<BackupStore>(std::move(sql));
        ASSERT_TRUE(store->SetUp());
        context.store = store.get();
        // The lambda reads the fixture's `now` at each call, so a test moves the service's time by
        // adding seconds to that member.
        context.now = [this] { return now; };
        RegisterBackupRoutes(router, context);
    }

    // Sends one form to the handler registered for `path`. The defaults are an HTTPS request from
    // one fixed far peer; tests about plain HTTP or per-peer limits override them.
    Answer Post(const std::string& path, std::multimap<std::string, std::string> form, bool tls = true,
                const std::string& peer = "198.51.100.7") {
        HttpRequest req;
        req.method = "POST";
        req.path = path;
        req.form = std::move(form);
        req.peer = peer;
        req.tls = tls;
        // A function that returns a value cannot use ASSERT, so a missing route is recorded as a
        // failure here and the null check below keeps it from being called.
        const HttpHandler* handler = nullptr;
        EXPECT_EQ(router.Find("POST", path, &handler), Router::Match::Found) << path;
        HttpResponse res;
        if (handler) (*handler)(req, res);
        return {res.status, Json::parse(res.body, nullptr, false)};
    }

    // `values` is pasted in as raw JSON members, without quoting or checks, which lets the refusal
    // tests send wrong types. Snapshot(100, "\"b\":2") gives
    // {"format":1,"changedAt":100,"values":{"b":2}}.
    static std::string Snapshot(std::int64_t changedAt, const std::string& values) {
        return R"({"format":1,"changedAt":)" + std::to_string(changedAt) + R"(,"values":{)" + values + "}}";
    }

    // One device's view of an account: two devices can hold the same id with different secrets
    // after a move. `version` is the one the device was told when it created or redeemed, and Put
    // does not update it.
    struct Account {
        std::string id, secret;
        std::int64_t version = 0;
    };
    // The key makes creation repeatable: the same key returns the same account. A test that wants
    // a second account must therefore pass another key than the default.
    Account Create(const std::string& snapshot, const std::string& key = std::string(32, 'a')) {
        const Answer a = Post("/backup/create", {{"key", key}, {"snapshot", snapshot}});
        EXPECT_EQ(a.status, 200) << a.body.dump();
        if (a.status != 200) return {};
        return {a.body["account"], a.body["secret"], a.body["version"]};
    }
    // `base` is passed apart from acc.version so that a test can claim an older version. Use a
    // fresh key for each new upload and repeat a key only to play a retry.
    Answer Put(const Account& acc, std::int64_t base, const std::string& snapshot, const std::string& key) {
        return Post("/backup/put", {{"account", acc.id}, {"secret", acc.secret}, {"key", key},
                                    {"base", std::to_string(base)}, {"snapshot", snapshot}});
    }
    std::string Code(const Account& acc) {
        const Answer a = Post("/backup/code", {{"account", acc.id}, {"secret", acc.secret}});
        EXPECT_EQ(a.status, 200) << a.body.dump();
        return a.status == 200 ? a.body["code"].get<std::string>() : "";
    }

    // Members are destroyed in reverse order, so the store closes its connection before the
    // PostgreSQL server stops and the folder goes. Keep `dir` and `postgres` above `store`.
    test::TempDataDir dir;
    test::PostgresServer postgres;
    std::unique_ptr<BackupStore> store;
    BackupContext context;
    Router router;
    std::int64_t now = 1'767'139'200;  // 2026-12-31 00:00:00 UTC
};

// One long story in which each step builds on the version numbers before it: 1 is the creation, 2
// A's backup, 3 B's first, 4 A's last word merged in, 5 B's merged backup, and 6 to 13 the run
// that tests pruning. Adding or removing an upload shifts every later base.
TEST_P(BackupRoutesTest, BackupCodeRestoreAndTheMovedDevice) {
    // Device A: level 12, three skins, 300 bricks.
    const std::string a1 = Snapshot(100, R"("b":12,"1":3,"2":3,"11":2,"brick_number":300,"have_ball_skin":"1,4,12","ball_skin":4)");
    Account a = Create(a1);
    ASSERT_EQ(a.id.size(), 32u);
    EXPECT_EQ(a.secret.size(), 64u);  // 256 bits
    EXPECT_EQ(a.version, 1);

    // The same creation sent again (the answer was lost) is the same account.
    const Answer again = Post("/backup/create", {{"key", std::string(32, 'a')}, {"snapshot", a1}});
    ASSERT_EQ(again.status, 200);
    EXPECT_EQ(again.body["account"], a.id);
    EXPECT_EQ(again.body["secret"], a.secret);
    EXPECT_EQ(store->CountAccounts(), 1);

    // A backup based on the newest version is stored as it is; sent twice, stored once.
    const std::string a2 = Snapshot(200, R"("b":12,"1":3,"2":3,"11":2,"brick_number":250,"have_ball_skin":"1,4,12","ball_skin":4)");
    Answer put = Put(a, 1, a2, std::string(32, 'b'));
    ASSERT_EQ(put.status, 200) << put.body.dump();
    EXPECT_EQ(put.body["version"], 2);
    EXPECT_FALSE(put.body["merged"].get<bool>());
    // The retry still names base 1 although version 2 is now the newest. It is recognised by its
    // key and answered as before, instead of being merged as a stale upload.
    put = Put(a, 1, a2, std::string(32, 'b'));
    ASSERT_EQ(put.status, 200);
    EXPECT_EQ(put.body["version"], 2);
    EXPECT_EQ(store->Versions(a.id), (std::vector<std::int64_t>{1, 2}));

    // The code: three groups of four from the alphabet without look-alikes, valid a day.
    const std::string code = Code(a);
    // Twelve characters and two dashes; the dashes sit at indexes 4 and 9.
    ASSERT_EQ(code.size(), 14u);
    EXPECT_EQ(code[4], '-');
    EXPECT_EQ(code[9], '-');
    const auto plain = NormaliseCode(code);
    ASSERT_TRUE(plain);
    for (char c : *plain) EXPECT_NE(kCodeAlphabet.find(c), std::string_view::npos);

    // Peeking shows the newest version without using the code up, since the redeem below still
    // works. Stars are the sum over the level keys, 3 + 3 + 2 = 8, and the 250 bricks come from
    // version 2, not the 300 of version 1.
    const Answer peek = Post("/backup/peek", {{"code", code}});
    ASSERT_EQ(peek.status, 200) << peek.body.dump();
    EXPECT_EQ(peek.body["level"], 12);
    EXPECT_EQ(peek.body["stars"], 8);
    EXPECT_EQ(peek.body["bricks"], 250);
    EXPECT_EQ(peek.body["skins"], Json::parse("[1,4,12]"));

    // Device B restores, typed in lower case with spaces.
    std::string typed = code;
    // The cast matters because tolower is undefined for a negative char.
    for (char& c : typed) c = c == '-' ? ' ' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const Answer redeem = Post("/backup/redeem", {{"code", typed}, {"key", std::string(32, 'c')}});
    ASSERT_EQ(redeem.status, 200) << redeem.body.dump();
    // Redeeming keeps the account id but hands out a new secret. From here on A's old secret marks
    // it as the device that was moved away from.
    Account b{redeem.body["account"], redeem.body["secret"], redeem.body["version"]};
    EXPECT_EQ(b.id, a.id);
    EXPECT_NE(b.secret, a.secret);
    EXPECT_EQ(redeem.body["snapshot"]["values"]["brick_number"], 250);
    // Killed before it read the answer, B asks again with the same key and gets the same.
    const Answer redeemAgain = Post("/backup/redeem", {{"code", code}, {"key", std::string(32, 'c')}});
    ASSERT_EQ(redeemAgain.status, 200);
    EXPECT_EQ(redeemAgain.body["secret"], b.secret);

    // Both play offline. B wins a star on level 3 and a skin, spends bricks, later.
    const std::string b1 = Snapshot(400, R"("b":13,"1":3,"2":3,"3":2,"11":2,"12":1,"brick_number":90,"have_ball_skin":"1,4,12,7","ball_skin":7)");
    put = Put(b, b.version, b1, std::string(32, 'd'));
    ASSERT_EQ(put.status, 200) << put.body.dump();
    EXPECT_FALSE(put.body["merged"].get<bool>());
    // A, which has not heard of the move, won level 11's third star and bought skin 9 earlier.
    const std::string a3 = Snapshot(300, R"("b":12,"1":3,"2":3,"11":3,"brick_number":180,"have_ball_skin":"1,4,12,9","ball_skin":9)");
    // A's base is 2 while B has already stored 3. The answer is a refusal, yet this first upload
    // after the move is still merged, so progress made offline is not lost.
    put = Put(a, 2, a3, std::string(32, 'e'));
    EXPECT_EQ(put.status, 409);
    EXPECT_TRUE(put.body["moved"].get<bool>());
    // Its last word was merged in: every star and skin of both, B's newer bricks and skin.
    put = Put(b, 3, Snapshot(500, R"("b":13,"brick_number":90,"have_ball_skin":"1,4,12,7","ball_skin":7)"),
              std::string(32, 'f'));
    ASSERT_EQ(put.status, 200) << put.body.dump();
    ASSERT_TRUE(put.body["merged"].get<bool>());
    const Json& merged = put.body["snapshot"]["values"];
    EXPECT_EQ(merged["b"], 13);
    EXPECT_EQ(merged["3"], 2);
    EXPECT_EQ(merged["11"], 3);
    EXPECT_EQ(merged["12"], 1);
    EXPECT_EQ(merged["brick_number"], 90);
    EXPECT_EQ(merged["ball_skin"], 7);
    const auto skins = snapshot::ParseSkins(merged["have_ball_skin"].get<std::string>());
    ASSERT_TRUE(skins);
    // Compared as a set because the order of the merged skin list is not part of the rule.
    EXPECT_EQ(std::set<std::int32_t>(skins->begin(), skins->end()), (std::set<std::int32_t>{1, 4, 7, 9, 12}));
    // A's later backups are refused as moved and merge nothing more.
    put = Put(a, 2, Snapshot(600, R"("b":40,"brick_number":5)"), std::string(32, '9'));
    EXPECT_EQ(put.status, 409);
    EXPECT_EQ(store->Versions(a.id).back(), 5);

    // A starts over as an account of its own.
    Account a2nd = Create(a3, std::string(40, '1'));
    EXPECT_NE(a2nd.id, a.id);

    // Only the newest few versions are kept.
    for (int i = 0; i < 8; ++i)
        ASSERT_EQ(Put(b, 5 + i, Snapshot(700 + i, R"("b":13)"), std::string(31, 'a') + char('0' + i)).status, 200);
    EXPECT_EQ(store->Versions(b.id).size(), static_cast<std::size_t>(kBackupVersionsKept));

    // Deleting removes the account: its secret opens nothing any more.
    EXPECT_EQ(Post("/backup/delete", {{"account", b.id}, {"secret", b.secret}}).status, 200);
    // Base 13 is the newest version there was, so the 404 is due to the deletion and not to a
    // stale base.
    EXPECT_EQ(Put(b, 13, Snapshot(900, R"("b":13)"), std::string(32, '7')).status, 404);
    EXPECT_TRUE(store->Versions(b.id).empty());
}

TEST_P(BackupRoutesTest, RefusalsStoreNothingAndSayWhy) {
    const std::string good = Snapshot(100, R"("b":12,"brick_number":300,"have_ball_skin":"1,4,12")");
    Account a = Create(good);
    Account other = Create(Snapshot(100, R"("b":2)"), std::string(32, '2'));

    // Redeeming the code uses it up, which sets up the "already used" case below.
    const std::string used = Code(other);
    ASSERT_EQ(Post("/backup/redeem", {{"code", used}, {"key", std::string(32, '3')}}).status, 200);
    const std::string expired = Code(a);  // made now, tried a day later
    struct Case {
        const char* what;
        std::function<Answer()> send;
        int status;
        const char* reason;  // in "error"
    };
    // The returned lambda outlives this call, so it copies the snapshot text, which is often a
    // temporary; `a` can stay a reference. Base 1 is the current version, so a refusal can only be
    // about the snapshot itself.
    const auto putSnapshot = [&](const std::string& snapshot) {
        return [&, snapshot] { return Put(a, 1, snapshot, std::string(32, '4')); };
    };
    // A code with characters outside the alphabet gets the same 404 as a well-formed unknown one.
    // The cases all run at the same clock time and must leave account `a` at its first version,
    // which is checked after the loop.
    std::vector<Case> cases = {
        {"a wrong code", [&] { return Post("/backup/peek", {{"code", "2222-3333-4444"}}); }, 404, "no such code"},
        {"not a code at all", [&] { return Post("/backup/peek", {{"code", "0O1I-LLLL-0000"}}); }, 404, "no such code"},
        {"a used code", [&] { return Post("/backup/peek", {{"code", used}}); }, 410, "already used"},
        {"another account's secret",
         [&] { return Post("/backup/code", {{"account", a.id}, {"secret", other.secret}}); }, 403, "does not open"},
        {"a made-up account", [&] { return Put({std::string(32, 'e'), a.secret}, 1, good, std::string(32, '5')); }, 404,
         "no such account"},
        {"a secret that is not hex", [&] { return Post("/backup/code", {{"account", a.id}, {"secret", "x"}}); }, 400,
         "hex digits"},
        {"no idempotency key", [&] { return Post("/backup/create", {{"snapshot", good}}); }, 400, "missing 'key'"},
        {"plain HTTP", [&] { return Post("/backup/code", {{"account", a.id}, {"secret", a.secret}}, false); }, 403,
         "HTTPS only"},
        {"a snapshot of 10 MB",
         [&] { return Put(a, 1, Snapshot(5, R"("h":")" + std::string(10 << 20, '1') + "\""), std::string(32, '6')); },
         413, "longer than"},
        {"a base that is not a version",
         [&] { return Post("/backup/put", {{"account", a.id}, {"secret", a.secret}, {"key", std::string(32, '7')},
                                           {"base", "-1"}, {"snapshot", good}}); }, 400, "'base'"},
    };
    // A tampered snapshot, every field wrong in turn.
    for (const char* values : {R"("b":0)", R"("b":"12")", R"("1":4)", R"("brick_number":-5)", R"("brick_number":1.5)",
                               R"("rocket_num":-1)", R"("temp_add_ball_num":"2")", R"("destory_one":null)",
                               R"("move_up_one":true)", R"("destory_two":[])", R"("ball_skin":16)",
                               R"("ball_skin":5,"have_ball_skin":"1,4")", R"("have_ball_skin":"4,12")",
                               R"("sign_days":11)", R"("LastSignTime":"soon")", R"("LastSignWatchVideoTime":3)",
                               R"("endless_best_score":-1)", R"("endless_best_turn":"x")", R"("j":2)", R"("o":-1)",
                               R"("d":-1)", R"("e":0)", R"("f":0)", R"("g":-2)", R"("m":5.0)", R"("n":0)",
                               R"("h":1)", R"("i":false)", R"("GDEV_ID":"dev")", R"("Ad_Clicks":1)"})
        cases.push_back({values, putSnapshot(Snapshot(150, values)), 422, "snapshot refused"});
    cases.push_back({"not JSON", putSnapshot("{"), 422, "snapshot refused"});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Answer answer = c.send();
        EXPECT_EQ(answer.status, c.status) << answer.body.dump();
        // value() throws on anything but an object, so a body of another kind has to stop the test
        // here.
        ASSERT_TRUE(answer.body.is_object());
        EXPECT_NE(answer.body.value("error", "").find(c.reason), std::string::npos) << answer.body.dump();
    }
    // Nothing was stored by any of them.
    EXPECT_EQ(store->Versions(a.id), (std::vector<std::int64_t>{1}));

    // An expired code: the service's clock a day on.
    now += 24 * 3600;
    Answer late = Post("/backup/peek", {{"code", expired}});
    EXPECT_EQ(late.status, 410);
    EXPECT_EQ(late.body["reason"], "expired");

    // A code tried wrongly five times burns, even for the right code afterwards.
    const std::string fresh = Code(a);
    // Changes the last of the twelve characters to one that is sure to differ: '2' becomes '3',
    // anything else becomes '2'. The misses still count against the real code, which then answers
    // "burnt".
    std::string wrong = *NormaliseCode(fresh);
    wrong[11] = wrong[11] == '2' ? '3' : '2';
    for (int i = 0; i < kCodeTries; ++i) EXPECT_EQ(Post("/backup/peek", {{"code", wrong}}).status, 404);
    late = Post("/backup/redeem", {{"code", fresh}, {"key", std::string(32, '8')}});
    EXPECT_EQ(late.status, 410);
    EXPECT_EQ(late.body["reason"], "burnt");
    EXPECT_EQ(Post("/backup/code", {{"account", a.id}, {"secret", a.secret}}).status, 200);  // the account still works
}

TEST_P(BackupRoutesTest, GuessesAndWritesAreLimitedPerPeer) {
    // Set after the routes were registered, so this works only as long as the handlers refer to
    // the fixture's context instead of holding a copy.
    context.limits.codeTriesPer10Minutes = 3;
    context.limits.requestsPerMinute = 8;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Post("/backup/peek", {{"code", "2222-3333-4444"}}).status, 404);
    // The fourth guess is turned away before the code is judged: 429 in place of 404. It still
    // counts towards the peer's requests for the minute, which the sum below relies on.
    const Answer limited = Post("/backup/peek", {{"code", "2222-3333-4444"}});
    EXPECT_EQ(limited.status, 429);
    EXPECT_GT(limited.body["retryAfter"].get<int>(), 0);
    // Another peer is not held back by the first one's guesses.
    EXPECT_EQ(Post("/backup/peek", {{"code", "2222-3333-4444"}}, true, "203.0.113.9").status, 404);
    // Every backup address counts towards the per-minute limit.
    int refused = 0;
    for (int i = 0; i < 6; ++i)
        if (Post("/backup/delete", {{"account", std::string(32, 'a')}, {"secret", std::string(64, 'b')}}).status == 429)
            ++refused;
    EXPECT_EQ(refused, 2);  // 4 peeks and 4 deletes fill the minute
    // A minute on, the same request gets through to the account lookup again and finds nothing.
    now += 60;
    EXPECT_EQ(Post("/backup/delete", {{"account", std::string(32, 'a')}, {"secret", std::string(64, 'b')}}).status, 404);
}

TEST(TransferCodeTest, CodesAreRandomTypableAndNormalised) {
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        const std::string code = NewTransferCode();
        ASSERT_TRUE(NormaliseCode(code)) << code;
        seen.insert(code);
    }
    EXPECT_EQ(seen.size(), 200u);
    // Case, spaces and dashes are forgiven wherever they stand.
    EXPECT_EQ(NormaliseCode(" abcd-efgh jkmn "), "ABCDEFGHJKMN");
    // One character short, one too many, the look-alikes 0 and I, and an underscore, which is not
    // accepted as a separator.
    for (const char* bad : {"ABCD-EFGH-JKM", "ABCD-EFGH-JKMNP", "ABCD-EFGH-JK0N", "ABCD-EFGH-JKIN", "ABCD_EFGH_JKMN"})
        EXPECT_FALSE(NormaliseCode(bad)) << bad;
}

// The backend's name becomes part of the test name, so it must be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Backends, BackupRoutesTest, ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         [](const auto& info) { return BackendName(info.param); });

}  // namespace
}  // namespace bv::service
