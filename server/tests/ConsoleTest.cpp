// The console's pages called as the listener calls them (HttpRequest in,
// HttpResponse out), on a fresh SQLite store with one operator and a clock the
// test turns: sign-in and its limits, sessions, CSRF, plain HTTP, versions with
// conflict and rollback, rollouts, the analytics of a known set, CSV, and a
// table of bad input for every form.
#include <gtest/gtest.h>

#include <regex>

#include "console/Charts.h"
#include "console/ConsoleRoutes.h"
#include "console/Passwords.h"
#include "console/Upload.h"
#include "routes/PromoPictures.h"
#include "support/TempDataDir.h"

namespace bv::service {
namespace {

// The account "ana" is created in SetUp with the hash of this password, and the tests sign in with
// the plain text. A failed sign-in test must therefore use some other string.
constexpr const char* kPassword = "correct horse battery";

// Builds a urlencoded body by percent-encoding each value byte that isn't alphanumeric, so a space
// becomes %20 and not '+'. Keys are copied as they stand and must need no encoding. The pair
// {"name", "a b"} gives "name=a%20b".
std::string Form(const std::vector<std::pair<std::string, std::string>>& fields) {
    std::string out;
    for (const auto& [k, v] : fields) {
        if (!out.empty()) out += '&';
        out += k + "=";
        // The loop variable is unsigned because std::isalnum is undefined for negative values, and
        // the tests pass bytes above 0x7f. A signed char would also be sign-extended by the %02X
        // below and overflow the two digits.
        for (unsigned char c : v) {
            if (std::isalnum(c)) out += static_cast<char>(c);
            else {
                // Room for '%', two hex digits and the terminating NUL that snprintf writes.
                char hex[4];
                std::snprintf(hex, sizeof hex, "%%%02X", c);
                out += hex;
            }
        }
    }
    return out;
}

// A PNG header of the given size (enough for the service's check).
std::string Png(int w, int h) {
    // The explicit length keeps the zero bytes: without it the string would end at the first NUL
    // in the literal. The same holds for the 21-byte tail below.
    std::string b("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
    // Width then height, each as four bytes with the highest first, as PNG stores them: 4096
    // becomes 00 00 10 00. With 16 bytes before and 21 after, the result is 45 bytes long.
    for (int v : {w, h})
        for (int s : {24, 16, 8, 0}) b += static_cast<char>((v >> s) & 0xff);
    b += std::string("\x08\x06\0\0\0\0\0\0\0\0\0\0\0IEND\xae\x42\x60\x82", 21);
    return b;
}

// Each test gets its own fixture, so its own database file, router, clock and list of pauses.
// Tests drive the console through Call and then check the page returned as well as the state
// behind it, in `store` or `live`.
class ConsoleTest : public ::testing::Test {
protected:
    void SetUp() override {
        storage = OpenSqliteStorage(dir / "service.sqlite");
        // Both stores open the same database file, so the console's tables and the service's share
        // one SQLite database.
        store = OpenSqliteConsoleStore(dir / "service.sqlite");
        ASSERT_TRUE(storage && store);
        // The settings object works on the console store, so the store must be open first. Seeding
        // from the defaults gives version 1, which is why the tests expect HeadVersion() to be 1
        // until something is saved.
        live = std::make_unique<LiveSettings>(*store, ServiceConfig::Defaults());
        ASSERT_TRUE(live->SeedFromFile());
        pictures = DrawPromoPictures();
        // The context holds plain pointers into the fixture, which keeps ownership. It has to be
        // filled before RegisterConsoleRoutes receives it.
        ctx.store = store.get();
        ctx.storage = storage.get();
        ctx.live = live.get();
        ctx.drawnPictures = &pictures;
        ctx.options.httpsBase = "https://console.test";
        // The lambda reads `clock` at each call, so a test that adds to it moves the console's
        // time at once. Nothing waits for real time.
        ctx.now = [this] { return clock; };
        // Records the requested delay instead of sleeping, which keeps the sign-in tests fast and
        // lets them compare the exact delays.
        ctx.pause = [this](std::chrono::milliseconds ms) { pauses.push_back(ms.count()); };
        RegisterConsoleRoutes(router, ctx);
        ASSERT_TRUE(store->PutOperator("ana", *HashPassword(kPassword)));
    }

    // Does the listener's share of the work: splits the target, parses query and form, sets
    // headers, peer and the TLS flag, then runs the handler the router finds. The defaults
    // describe an anonymous request over TLS, so a test has to pass false to get plain HTTP.
    HttpResponse Call(const std::string& method, const std::string& target, const std::string& body = "",
                      const std::string& cookie = "", bool tls = true, const std::string& type = "application/x-www-form-urlencoded") {
        HttpRequest req;
        req.method = method;
        // Without a '?' the position is npos, so substr takes the whole target as the path and the
        // query stays empty.
        const auto q = target.find('?');
        req.path = target.substr(0, q);
        if (q != std::string::npos) req.rawQuery = target.substr(q + 1);
        req.query = ParseUrlEncoded(req.rawQuery);
        req.body = body;
        // A multipart post leaves `form` empty; its handler has only the raw body and the content
        // type to work from.
        if (method == "POST" && type.rfind("application/x-www", 0) == 0) req.form = ParseUrlEncoded(body);
        if (method == "POST") req.headers.emplace("content-type", type);
        if (!cookie.empty()) req.headers.emplace("cookie", cookie);
        req.headers.emplace("host", "console.test");
        req.peer = peer;
        req.tls = tls;
        HttpResponse res;
        const HttpHandler* handler = nullptr;
        // Any result other than Found ends here as a bare 404, so a wrong method and an unknown
        // path look the same to a test.
        if (router.Find(req.method, req.path, &handler) != Router::Match::Found) {
            res.status = 404;
            return res;
        }
        (*handler)(req, res);
        return res;
    }

    // Returns the nth header of that name, counting from 0, or an empty string when there are too
    // few. Names are compared with case. The && only decrements `nth` when the name matches, so
    // other headers don't count.
    static std::string Header(const HttpResponse& res, const std::string& name, int nth = 0) {
        for (const auto& [n, v] : res.headers)
            if (n == name && nth-- == 0) return v;
        return "";
    }
    // Cuts a Set-Cookie value at its first ';', leaving the "name=value" pair that a Cookie header
    // carries. Without a ';' the whole text comes back.
    static std::string CookieValue(const std::string& setCookie) {
        return setCookie.substr(0, setCookie.find(';'));
    }
    // Finds a hidden field's value by text search, so it depends on the page writing name and
    // value next to each other in that order. The value is returned as it stands in the HTML,
    // without unescaping. An absent field gives "", which callers notice only through a later
    // check.
    static std::string Hidden(const std::string& page, const std::string& name) {
        std::smatch m;
        if (!std::regex_search(page, m, std::regex("name=\"" + name + "\" value=\"([^\"]*)\""))) return "";
        return m[1];
    }

    // Loads the form first because the post needs two things from it: the hidden `signin` token
    // and the cookie set with it. Posting without them gets 403 before the password matters, as
    // the end of the sign-in limits test shows.
    HttpResponse TrySignIn(const std::string& name, const std::string& password) {
        const HttpResponse form = Call("GET", "/console/sign-in");
        return Call("POST", "/console/sign-in",
                    Form({{"signin", Hidden(form.body, "signin")}, {"name", name}, {"password", password}}),
                    CookieValue(Header(form, "Set-Cookie")));
    }

    struct Signed {
        std::string cookie, csrf;
    };
    // Signs in as "ana" and reads the CSRF token from the first console page. It uses EXPECT
    // because gtest's ASSERT macros can't be used in a function that returns a value, so after a
    // failure it still returns, perhaps with empty strings.
    Signed SignIn() {
        const HttpResponse res = TrySignIn("ana", kPassword);
        EXPECT_EQ(res.status, 303);
        Signed s{CookieValue(Header(res, "Set-Cookie", 0)), ""};
        s.csrf = Hidden(Call("GET", "/console", "", s.cookie).body, "csrf");
        EXPECT_EQ(s.csrf.size(), 64u);
        return s;
    }

    // Posts the remote settings form with the session's token. A negative `base` stands for the
    // current head version; a test passes a fixed number to act as a page opened earlier. `fields`
    // is taken by value because the two entries are appended to it.
    HttpResponse SaveRemote(const Signed& s, std::vector<std::pair<std::string, std::string>> fields, std::int64_t base = -1) {
        fields.push_back({"csrf", s.csrf});
        fields.push_back({"base", std::to_string(base < 0 ? store->HeadVersion() : base)});
        return Call("POST", "/console/settings/remote", Form(fields), s.cookie);
    }

    // Reads the settings as an install would get them, through `live` and not from the store, so a
    // test sees whether a save took effect at once. An empty id gets the base version while a
    // rollout runs.
    SettingsJson LiveRemote(const std::string& install = "") {
        return SettingsJson::parse(live->For(install)->remoteSettingsJson);
    }

    // Declared first so that it is destroyed last: the stores and `live`, which use the file
    // inside it, are gone before the directory is. In the same way `live` goes before the store it
    // was built on.
    test::TempDataDir dir;
    std::unique_ptr<Storage> storage;
    std::unique_ptr<ConsoleStore> store;
    std::unique_ptr<LiveSettings> live;
    std::map<std::string, std::string> pictures;
    ConsoleContext ctx;
    Router router;
    // In seconds. The tests only ever move it forward, by amounts such as 15 * 60 + 1.
    std::int64_t clock = 1'800'000'000;
    std::vector<long> pauses;
    // The address Call puts on each request. Changing it in the middle of a test makes the next
    // requests come from another client.
    std::string peer = "192.0.2.7";
};

TEST_F(ConsoleTest, SignInSetsAStrictSessionCookieAndSignOutEndsIt) {
    const HttpResponse res = TrySignIn("ana", kPassword);
    ASSERT_EQ(res.status, 303);
    const std::string cookie = Header(res, "Set-Cookie");
    EXPECT_EQ(cookie.rfind(std::string(kSessionCookie) + "=", 0), 0u) << cookie;
    for (const char* attribute : {"; Secure", "; HttpOnly", "; SameSite=Strict", "; Path=/"})
        EXPECT_NE(cookie.find(attribute), std::string::npos) << attribute;
    // The + 1 skips the '=' between the cookie's name and its value.
    const std::string token = CookieValue(cookie).substr(std::string(kSessionCookie).size() + 1);
    EXPECT_EQ(token.size(), 64u) << "256 bits as hex";
    EXPECT_TRUE(std::regex_match(token, std::regex("[0-9a-f]{64}")));

    const std::string jar = CookieValue(cookie);
    EXPECT_EQ(Call("GET", "/console", "", jar).status, 200);
    const std::string csrf = Hidden(Call("GET", "/console", "", jar).body, "csrf");
    EXPECT_EQ(Call("POST", "/console/sign-out", Form({{"csrf", csrf}}), jar).status, 303);
    // Sends the same cookie again after signing out. The redirect shows that the session was ended
    // on the server and not just dropped by the browser.
    const HttpResponse after = Call("GET", "/console", "", jar);
    EXPECT_EQ(after.status, 303);
    EXPECT_EQ(Header(after, "Location"), "/console/sign-in");
}

TEST_F(ConsoleTest, PagesWantASessionAndAnswerOverTlsOnly) {
    for (const char* path : {"/console", "/console/settings/remote", "/console/history", "/console/analytics",
                             "/console/feedback", "/console/analytics.csv", "/console/rollout"}) {
        const HttpResponse anonymous = Call("GET", path);
        EXPECT_EQ(anonymous.status, 303) << path;
        EXPECT_EQ(Header(anonymous, "Location"), "/console/sign-in") << path;
    }
    const Signed s = SignIn();
    // Even with a valid session a plain HTTP page is redirected, and the target keeps its path and
    // query.
    const HttpResponse plain = Call("GET", "/console/history?a=1", "", s.cookie, false);
    EXPECT_EQ(plain.status, 303);
    EXPECT_EQ(Header(plain, "Location"), "https://console.test/console/history?a=1");
    // A password or a change sent in the clear is refused, not read.
    EXPECT_EQ(Call("POST", "/console/sign-in", Form({{"name", "ana"}, {"password", kPassword}}), "", false).status, 403);
    // Remembered so that the check after the refused post compares against the real head, whatever
    // the earlier steps did.
    const auto head = store->HeadVersion();
    EXPECT_EQ(Call("POST", "/console/settings/remote", Form({{"csrf", s.csrf}, {"base", "1"}}), s.cookie, false).status, 403);
    EXPECT_EQ(store->HeadVersion(), head);
    // The pages carry no script and say so.
    const HttpResponse page = Call("GET", "/console/analytics", "", s.cookie);
    EXPECT_NE(Header(page, "Content-Security-Policy").find("default-src 'none'"), std::string::npos);
    EXPECT_EQ(page.body.find("<script"), std::string::npos);
}

TEST_F(ConsoleTest, FailedSignInsAreSlowedThenRefusedPerOperatorAndPerPeer) {
    for (int i = 0; i < 5; ++i) EXPECT_EQ(TrySignIn("ana", "wrong password " + std::to_string(i)).status, 401);
    // The delay starts at 250 ms and doubles with each failure: 250 * 2^4 = 4000 for the fifth.
    // The list is compared before the next attempt, so it holds just these five.
    EXPECT_EQ(pauses, (std::vector<long>{250, 500, 1000, 2000, 4000}));
    // Past the limit even the right password is refused until the window passes.
    const HttpResponse locked = TrySignIn("ana", kPassword);
    EXPECT_EQ(locked.status, 429);
    EXPECT_FALSE(Header(locked, "Retry-After").empty());
    // One second past fifteen minutes, enough for the limit on "ana" to lift.
    clock += 15 * 60 + 1;
    EXPECT_EQ(TrySignIn("ana", kPassword).status, 303);

    // One peer trying many names is stopped too, whatever the name.
    peer = "198.51.100.9";
    // Each guess uses a new name, so no single name collects more than one failure here. The 429
    // that follows can only come from the count kept for this peer.
    for (int i = 0; i < 20; ++i) EXPECT_EQ(TrySignIn("guess" + std::to_string(i), "x").status, 401);
    EXPECT_EQ(TrySignIn("ana", kPassword).status, 429);
    // The clock hasn't moved, so success from another address shows that the refusal belonged to
    // the peer and not to "ana".
    peer = "198.51.100.10";
    EXPECT_EQ(TrySignIn("ana", kPassword).status, 303);

    // A sign-in post without its form token (a cross-site post) is refused.
    EXPECT_EQ(Call("POST", "/console/sign-in", Form({{"name", "ana"}, {"password", kPassword}})).status, 403);
}

TEST_F(ConsoleTest, AnIdleSessionExpires) {
    const Signed s = SignIn();
    clock += 29 * 60;
    EXPECT_EQ(Call("GET", "/console", "", s.cookie).status, 200) << "a use renews the idle time";
    // The second step brings the session to 58 minutes since sign-in. That is more than the 31
    // idle minutes that end it below, so this request succeeds only because the one before renewed
    // the time.
    clock += 29 * 60;
    EXPECT_EQ(Call("GET", "/console", "", s.cookie).status, 200);
    clock += 31 * 60;
    const HttpResponse expired = Call("GET", "/console", "", s.cookie);
    EXPECT_EQ(expired.status, 303);
    EXPECT_EQ(Header(expired, "Location"), "/console/sign-in?expired=1");
    EXPECT_EQ(Call("GET", "/console", "", s.cookie).status, 303) << "and stays ended";
}

TEST_F(ConsoleTest, ChangesWithoutTheSessionsFormTokenChangeNothing) {
    const Signed s = SignIn();
    const Signed other = SignIn();  // a second session: its token is stale for the first
    // The current version, so none of the refusals below can be put down to a version conflict.
    const std::string base = std::to_string(store->HeadVersion());
    struct Case {
        const char* name;
        std::string body;
    };
    // The last case keeps the token 64 characters long and changes only its final one, choosing
    // 'b' when that is already 'a' so that it really differs. A check of length or prefix alone
    // would let it through.
    const Case cases[] = {
        {"missing", Form({{"base", base}, {"admob_ratio", "7"}})},
        {"empty", Form({{"csrf", ""}, {"base", base}, {"admob_ratio", "7"}})},
        {"another session's", Form({{"csrf", other.csrf}, {"base", base}, {"admob_ratio", "7"}})},
        {"one character off", Form({{"csrf", s.csrf.substr(0, 63) + (s.csrf[63] == 'a' ? "b" : "a")}, {"base", base}})},
    };
    for (const auto& c : cases) EXPECT_EQ(Call("POST", "/console/settings/remote", c.body, s.cookie).status, 403) << c.name;
    // Still the seeded version: none of the four posts was saved.
    EXPECT_EQ(store->HeadVersion(), 1);
    EXPECT_EQ(Call("POST", "/console/sign-out", "", s.cookie).status, 403);
    EXPECT_EQ(Call("GET", "/console", "", s.cookie).status, 200) << "the refused sign-out left the session";
}

TEST_F(ConsoleTest, ASaveIsANewVersionTheGameGetsAtOnce) {
    const Signed s = SignIn();
    // The seeded value, which the diff and the rollback further down rely on as version 1's
    // content.
    EXPECT_EQ(LiveRemote()["inters_ads_before_ratio"], 50);
    const HttpResponse saved = SaveRemote(s, {{"inters_ads_before_ratio", "30"}, {"display_banner_ads", "false"},
                                              {"delay_interstital_time", "2.5"}, {"admob_banner_id", "ca-app-1"}});
    ASSERT_EQ(saved.status, 200) << saved.body;
    EXPECT_EQ(store->HeadVersion(), 2);
    EXPECT_EQ(store->GetVersion(2)->savedBy, "ana");
    const SettingsJson remote = LiveRemote();
    EXPECT_EQ(remote["inters_ads_before_ratio"], 30);
    EXPECT_EQ(remote["display_banner_ads"], false);
    EXPECT_EQ(remote["delay_interstital_time"], 2.5);
    EXPECT_EQ(remote["admob_banner_id"], "ca-app-1");
    EXPECT_FALSE(remote.contains("inters_ads_after_ratio")) << "an empty field is not sent";

    // The history shows the change, and one click brings version 1 back as version 3.
    const HttpResponse diff = Call("GET", "/console/history?a=1&b=2", "", s.cookie);
    EXPECT_NE(diff.body.find("remoteSettings.inters_ads_before_ratio</td><td>50</td><td>30"), std::string::npos);
    // `base` is the head the page was built on, here 2, and `version` is the one to bring back.
    // The rollback adds a new version with the old content, so the history only grows and the head
    // becomes 3.
    const HttpResponse back = Call("POST", "/console/rollback", Form({{"csrf", s.csrf}, {"version", "1"}, {"base", "2"}}), s.cookie);
    ASSERT_EQ(back.status, 200) << back.body;
    EXPECT_EQ(store->HeadVersion(), 3);
    EXPECT_EQ(LiveRemote()["inters_ads_before_ratio"], 50);
    EXPECT_EQ(store->GetVersion(3)->note, "rollback to version 1");
}

TEST_F(ConsoleTest, TheSecondOfTwoEditsOfOneVersionGetsAConflict) {
    const Signed ana = SignIn();
    // A second operator is needed for two people to edit at once. SignIn knows only "ana", so the
    // steps it would do are repeated here for "bo".
    ASSERT_TRUE(store->PutOperator("bo", *HashPassword("another long password")));
    const HttpResponse b = TrySignIn("bo", "another long password");
    Signed bo{CookieValue(Header(b, "Set-Cookie")), ""};
    bo.csrf = Hidden(Call("GET", "/console", "", bo.cookie).body, "csrf");
    // Both opened version 1.
    ASSERT_EQ(SaveRemote(ana, {{"admob_ratio", "10"}}, 1).status, 200);
    // The first save moved the head from 1 to 2, so a save based on 1 is now stale. It gets 409,
    // and the first editor's 10 stays live.
    const HttpResponse second = SaveRemote(bo, {{"admob_ratio", "90"}}, 1);
    EXPECT_EQ(second.status, 409);
    EXPECT_NE(second.body.find("Conflict"), std::string::npos);
    EXPECT_EQ(store->HeadVersion(), 2);
    EXPECT_EQ(LiveRemote()["admob_ratio"], 10) << "nothing was overwritten";
    // A rollback on a stale page is a conflict too.
    EXPECT_EQ(Call("POST", "/console/rollback", Form({{"csrf", bo.csrf}, {"version", "1"}, {"base", "1"}}), bo.cookie).status, 409);
}

TEST_F(ConsoleTest, ARolloutSendsAVersionToItsShareOfInstallsOnly) {
    const Signed s = SignIn();
    // Posting a share along with the settings starts a rollout: the new version 2 becomes the
    // trial and version 1 stays the base for the other installs.
    ASSERT_EQ(SaveRemote(s, {{"inters_ads_before_ratio", "10"}, {"share", "30"}}).status, 200);
    const RolloutState r = store->Rollout();
    EXPECT_EQ(r.base, 1);
    EXPECT_EQ(r.trial, 2);
    EXPECT_EQ(r.share, 30);
    int trial = 0;
    for (int i = 0; i < 200; ++i) {
        // Hashing the counter spreads the ids over the buckets. The loop is still repeatable,
        // since the same numbers give the same ids on each run.
        const std::string id = TokenDigest(std::to_string(i)).substr(0, 32);
        const int got = LiveRemote(id)["inters_ads_before_ratio"];
        // An install gets the trial when its bucket is below the share. With share 30, bucket 29
        // gets 10 and bucket 30 gets 50.
        EXPECT_EQ(got, InstallBucket(id) < 30 ? 10 : 50) << id;
        EXPECT_EQ(LiveRemote(id)["inters_ads_before_ratio"], got) << "stable across fetches";
        trial += got == 10;
    }
    // About 30 % of 200 installs, so 60, should get the trial. The wide bounds on both sides catch
    // a split that is badly uneven without depending on the exact count.
    EXPECT_GT(trial, 30);
    EXPECT_LT(trial, 90);
    EXPECT_EQ(LiveRemote("")["inters_ads_before_ratio"], 50) << "no install id: the base version";
    // 100 % makes it everyone's.
    ASSERT_EQ(Call("POST", "/console/rollout", Form({{"csrf", s.csrf}, {"version", "2"}, {"share", "100"}}), s.cookie).status, 200);
    EXPECT_EQ(LiveRemote("0000")["inters_ads_before_ratio"], 10);
    EXPECT_EQ(LiveRemote("zzzz")["inters_ads_before_ratio"], 10);
}

TEST_F(ConsoleTest, TheFunnelOfAKnownSetSplitByGroupWithItsTest) {
    const Signed s = SignIn();
    ASSERT_EQ(SaveRemote(s, {{"admob_ratio", "1"}, {"share", "50"}}).status, 200);
    // The rollout's id, which the analytics queries below pass as `rid` to have installs split by
    // group.
    const std::int64_t rid = store->Rollout().rid;
    // Base installs (bucket >= 50) win 1 of 10 level-3 starts; trial ones 9 of 10.
    std::vector<AnalyticsEvent> events;
    // Adds one level-3 event. Each install sends sequence 0 for the start and 1 for the outcome;
    // `seq % 10` keeps the seconds to one digit, so the time stays well formed.
    auto add = [&](const std::string& stream, int seq, const char* name) {
        events.push_back({stream, seq, "p", name, "2026-12-20 10:00:0" + std::to_string(seq % 10), R"({"level_number":3})"});
    };
    for (int i = 0; i < 10; ++i) {
        // "002<digit>" falls in groups 72-81, "000<letter>" in 10-19.
        const std::string base = "002" + std::string(1, static_cast<char>('0' + i)) + "x00000",
                          trial = "000" + std::string(1, static_cast<char>('a' + i)) + "x00000";
        // Guards the assumption behind the id prefixes. If the bucket function changed, the test
        // would stop here instead of failing later on puzzling totals.
        ASSERT_GE(InstallBucket(base), 50);
        ASSERT_LT(InstallBucket(trial), 50);
        add(base, 0, "game_play_level");
        add(trial, 0, "game_play_level");
        add(trial, 1, i < 9 ? "game_win_level" : "game_lose_level");
        add(base, 1, i < 1 ? "game_win_level" : "game_lose_level");
    }
    ASSERT_TRUE(storage->AddAnalytics(events));
    const HttpResponse page = Call("GET", "/console/analytics?view=funnel&from=2026-12-01&to=2026-12-31&rid=" + std::to_string(rid), "", s.cookie);
    ASSERT_EQ(page.status, 200) << page.body;
    // The row for level 3 in the base group: 10 started, 1 won, 9 lost.
    EXPECT_NE(page.body.find("<tr><td>3</td><td class=\"n\">10</td><td class=\"n\">1</td><td class=\"n\">9</td>"), std::string::npos);
    EXPECT_NE(page.body.find("<svg"), std::string::npos);
    // 10 % against 90 %: z = 3.58, p = 0.0003.
    EXPECT_NE(page.body.find("z = 3.58, p = 0.0003"), std::string::npos) << page.body.substr(page.body.find("z-test"), 600);
    EXPECT_NE(page.body.find("larger than chance"), std::string::npos);

    // The CSV streams the same table.
    HttpResponse csv = Call("GET", "/console/analytics.csv?view=funnel&from=2026-12-01&to=2026-12-31&rid=" + std::to_string(rid), "", s.cookie);
    ASSERT_TRUE(csv.stream);
    std::string all, chunk;
    int pieces = 0;
    // The chunk is appended before `more` is looked at, because the call that returns false may
    // still have delivered the last rows.
    while (true) {
        chunk.clear();
        const bool more = csv.stream(chunk);
        all += chunk;
        ++pieces;
        if (!more) break;
    }
    EXPECT_GT(pieces, 1);
    EXPECT_EQ(all.substr(0, 22), "level,base started,bas");
    EXPECT_NE(all.find("\r\n3,10,1,9,0,0,0,10.0,10,9,1,0,0,0,90.0\r\n"), std::string::npos);
    // One header line and 200 rows, each ending in a line break.
    EXPECT_EQ(std::count(all.begin(), all.end(), '\n'), 201);
}

TEST_F(ConsoleTest, BadInputOnEveryFormIsRefusedWithItsReason) {
    const Signed s = SignIn();
    // One bad post: the fields to send, the status expected and a piece of the message the
    // operator must see. Checking the message as well makes sure the refusal came from the
    // intended rule and not from another one that also gives 400.
    struct Case {
        const char* name;
        const char* path;
        std::vector<std::pair<std::string, std::string>> fields;
        int status;
        const char* says;
    };
    // Far over the limits on text, notes and the search query. It is plain letters, so it can go
    // into a URL below without encoding.
    const std::string huge(100000, 'x');
    // The number cases sit right at the edges: -1 is just below the range and 1073741824 just
    // above its top of 1073741823. A new case needs only its own fields, since the loop adds the
    // token and the base version.
    const std::vector<Case> cases = {
        {"bool not a bool", "/console/settings/remote", {{"display_banner_ads", "yes"}}, 400, "choose true or false"},
        {"int with a fraction", "/console/settings/remote", {{"admob_ratio", "3.5"}}, 400, "a whole number"},
        {"int below its range", "/console/settings/remote", {{"inters_ads_before_ratio", "-1"}}, 400, "must be from 0 to 1073741823"},
        {"int above its range", "/console/settings/remote", {{"fan_banner_ratio", "1073741824"}}, 400, "must be from 0"},
        {"int far too big", "/console/settings/remote", {{"admob_ratio", "99999999999999999999"}}, 400, "a whole number"},
        {"float not a number", "/console/settings/remote", {{"delay_interstital_time", "nan"}}, 400, "a number"},
        {"float beyond a float", "/console/settings/remote", {{"delay_interstital_time", "1e39"}}, 400, "a number"},
        {"text huge", "/console/settings/remote", {{"admob_banner_id", huge}}, 400, "at most 512"},
        {"text with a line break", "/console/settings/remote", {{"admob_banner_id", "a\nb"}}, 400, "one line"},
        // The game reads these as JSON text, which must be UTF-8.
        {"text with a stray byte", "/console/settings/remote", {{"admob_banner_id", "ad\xba"}}, 400, "one line"},
        {"text overlong", "/console/settings/remote", {{"fan_banner_id", "\xc0\xaf"}}, 400, "one line"},
        {"text cut short", "/console/settings/remote", {{"fan_banner_id", "id\xe2\x82"}}, 400, "one line"},
        {"note with a stray byte", "/console/settings/remote", {{"admob_ratio", "7"}, {"note", "why\xff"}}, 400, "note:"},
        {"link with a stray byte", "/console/settings/update", {{"version", "1.0.7"}, {"url", "https://x.example/\x80"}}, 400, "link"},
        {"share out of range", "/console/settings/remote", {{"share", "101"}}, 400, "share"},
        {"version with letters", "/console/settings/update", {{"version", "1.0a"}, {"url", "https://x.example/a"}}, 400, "digits and dots"},
        {"version empty", "/console/settings/update", {{"version", ""}, {"url", "https://x.example/a"}}, 400, "digits and dots"},
        {"link to a script", "/console/settings/update", {{"version", "1.0.7"}, {"url", "javascript:alert(1)"}}, 400, "link"},
        {"notes too many", "/console/settings/update", {{"version", "1.0.7"}, {"url", "https://x.example/a"}, {"notes", std::string(30, '\n') + [] { std::string n; for (int i = 0; i < 25; ++i) n += "note\n"; return n; }()}}, 400, "at most 20"},
        {"note huge", "/console/settings/update", {{"version", "1.0.7"}, {"url", "https://x.example/a"}, {"notes", huge}}, 400, "1 to 200"},
        {"rollout share huge", "/console/rollout", {{"version", "1"}, {"share", "1000"}}, 400, "share"},
        {"rollout no such version", "/console/rollout", {{"version", "99"}, {"share", "10"}}, 400, "version"},
        {"rollback no such version", "/console/rollback", {{"version", "99"}}, 400, "No such version"},
    };
    for (const auto& c : cases) {
        auto fields = c.fields;
        fields.push_back({"csrf", s.csrf});
        // A valid token and the current head go with each case, so neither the CSRF check nor a
        // conflict can hide the error under test.
        fields.push_back({"base", std::to_string(store->HeadVersion())});
        const HttpResponse res = Call("POST", c.path, Form(fields), s.cookie);
        EXPECT_EQ(res.status, c.status) << c.name;
        EXPECT_NE(res.body.find(c.says), std::string::npos) << c.name << ": " << res.body.substr(0, 2000);
    }
    EXPECT_EQ(store->HeadVersion(), 1) << "nothing was saved";

    // Queries of the views.
    for (const char* q : {"/console/analytics?from=2026-02-30", "/console/analytics?from=2026-12-31&to=2026-12-01",
                          "/console/analytics?view=nope", "/console/analytics?rid=-1", "/console/analytics?from=1000-01-01&to=2026-01-01",
                          "/console/feedback?page=0", "/console/feedback?kind=other"})
        EXPECT_EQ(Call("GET", q, "", s.cookie).status, 400) << q;
    EXPECT_EQ(Call("GET", "/console/feedback?q=" + huge, "", s.cookie).status, 400);
}

TEST_F(ConsoleTest, TextInAnyScriptIsSavedAndServedAsTyped) {
    const Signed s = SignIn();
    // The characters are written as UTF-8 bytes so the test doesn't depend on the source file's
    // encoding. Take care when editing: a hex escape goes on for as long as hex digits follow, so
    // a letter from a to f straight after one would be swallowed.
    const std::string text = "banni\xc3\xa8re \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x8e\xaf";  // two, three and four bytes a character
    ASSERT_EQ(SaveRemote(s, {{"admob_banner_id", text}, {"note", "\xc3\xa9t\xc3\xa9"}}).status, 200);
    EXPECT_EQ(LiveRemote()["admob_banner_id"], text);
}

TEST_F(ConsoleTest, MarkupTypedIntoTheFormsComesBackAsText) {
    const Signed s = SignIn();
    // Tries two ways out of the HTML: a tag in plain text, and a quote with '>' that would close
    // an input's value attribute and start a new element.
    const std::string markup = "<script>alert(1)</script>\"><img src=x onerror=alert(2)>";
    ASSERT_EQ(SaveRemote(s, {{"admob_banner_id", markup}}).status, 200);
    const HttpResponse page = Call("GET", "/console/settings/remote", "", s.cookie);
    EXPECT_EQ(page.body.find("<script>"), std::string::npos);
    EXPECT_EQ(page.body.find("<img src=x"), std::string::npos);
    EXPECT_NE(page.body.find("&lt;script&gt;alert(1)&lt;/script&gt;&quot;&gt;"), std::string::npos);
    const HttpResponse history = Call("GET", "/console/history", "", s.cookie);
    EXPECT_EQ(history.body.find("<script>"), std::string::npos);

    FeedbackEntry e;
    e.kind = "message";
    e.packageId = "p";
    e.message = markup;
    ASSERT_TRUE(storage->AddFeedback(e));
    // Form is used here only for its encoding. An empty key gives "=%3Cscript%3E", and substr(1)
    // drops the '='.
    const HttpResponse feedback = Call("GET", "/console/feedback?q=" + Form({{"", "<script>"}}).substr(1), "", s.cookie);
    // The search finds the message by its raw markup, so the text is stored as typed and escaped
    // only when the page is written.
    EXPECT_NE(feedback.body.find("1 found"), std::string::npos);
    EXPECT_EQ(feedback.body.find("<script>"), std::string::npos);
    // And a spreadsheet never runs a cell of the CSV as a formula.
    e.message = "=HYPERLINK(\"http://x\")";
    ASSERT_TRUE(storage->AddFeedback(e));
    HttpResponse csv = Call("GET", "/console/feedback.csv", "", s.cookie);
    std::string all;
    while (true) {
        std::string chunk;
        const bool more = csv.stream(chunk);
        all += chunk;
        if (!more) break;
    }
    // The cell gets a leading apostrophe, so a spreadsheet takes it as text, and its inner quotes
    // are doubled as CSV requires.
    EXPECT_NE(all.find(",\"'=HYPERLINK(\"\"http://x\"\")\""), std::string::npos) << all;
}

TEST_F(ConsoleTest, PromotionUploadsMustBePicturesWithinTheGamesLimits) {
    const Signed s = SignIn();
    // Builds a multipart body by hand for a promotion form with one app in slot 1. It reads the
    // head at each call, so `base` stays current whether or not the previous post was saved.
    auto post = [&](const std::string& file, const std::string& filename, const std::string& title) {
        const std::string boundary = "----bvboundary42";
        std::string body;
        // Only a part with a filename gets the filename attribute and a Content-Type line; the
        // others are ordinary fields. The parts start with "--" and the boundary, and the closing
        // line after them adds another "--".
        auto part = [&](const std::string& name, const std::string& value, const std::string& fn = "") {
            body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + name + "\"" +
                    (fn.empty() ? "" : "; filename=\"" + fn + "\"\r\nContent-Type: image/png") + "\r\n\r\n" + value + "\r\n";
        };
        part("csrf", s.csrf);
        part("base", std::to_string(store->HeadVersion()));
        part("rateCondition", "10");
        part("moreApps.1.url", "market://details?id=com.example.app");
        part("moreApps.1.title", title);
        part("moreApps.1.description", "d");
        part("moreApps.1.star", "4");
        part("moreApps.1.picture", "icon");
        part("moreApps.1.upload", file, filename);
        body += "--" + boundary + "--\r\n";
        return Call("POST", "/console/settings/promotion", body, s.cookie, true, "multipart/form-data; boundary=" + boundary);
    };
    struct Case {
        const char* name;
        std::string file;
        int status;
        const char* says;
    };
    std::string jpeg("\xff\xd8\xff\xc0\x00\x11\x08\x10\x00\x08\x00\x03", 12);  // 2048 high? no: 0x1000 = 4096 high, 8 wide
    // Each file breaks one rule. The PNG over 2 MiB has a small, valid header followed by 3 MiB of
    // zeros, so its size is what gets it refused; the one cut short keeps 30 of its 45 bytes.
    const Case cases[] = {
        {"text named .png", "just some text", 400, "not a PNG or JPEG"},
        {"a PNG too wide", Png(4096, 10), 400, "at most 2048"},
        {"a JPEG too tall", jpeg, 400, "at most 2048"},
        {"a PNG over 2 MiB", Png(10, 10) + std::string(3 << 20, '\0'), 400, "larger than"},
        {"a PNG cut short", Png(10, 10).substr(0, 30), 400, "PNG"},
    };
    for (const auto& c : cases) {
        const HttpResponse res = post(c.file, "x.png", "Title");
        EXPECT_EQ(res.status, c.status) << c.name;
        EXPECT_NE(res.body.find(c.says), std::string::npos) << c.name << ": " << res.body.substr(0, 1500);
    }
    EXPECT_EQ(store->HeadVersion(), 1);
    EXPECT_EQ(post(Png(10, 10), "x.png", std::string(81, 't')).status, 400) << "a title over 80 characters";

    const HttpResponse ok = post(Png(64, 64), "icon.png", "<b>New</b> app");
    ASSERT_EQ(ok.status, 200) << ok.body.substr(0, 2000);
    const auto config = live->For("");
    ASSERT_EQ(config->moreApps.size(), 1u);
    EXPECT_EQ(config->moreApps[0].title, "<b>New</b> app");
    // The form also named the drawn picture "icon", but the uploaded file wins and is stored under
    // a new key that starts with "u-". The next check finds the same bytes under that key.
    EXPECT_EQ(config->moreApps[0].picture.rfind("u-", 0), 0u);
    EXPECT_EQ(store->GetPicture(config->moreApps[0].picture)->second, Png(64, 64));
    // The title is kept with its markup, as the check above shows, so the page has to escape it
    // when it is shown again.
    EXPECT_EQ(Call("GET", "/console/settings/promotion", "", s.cookie).body.find("<b>New"), std::string::npos);
}

TEST(ConsoleParts, MultipartAndPictureChecks) {
    // The second part's data holds "\r\n--b\r\n", which looks like a delimiter but is shorter than
    // "--b1". The parser must keep it as data and must also accept a boundary given in quotes.
    const auto parts = ParseMultipart("multipart/form-data; boundary=\"b1\"",
                                      "--b1\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\none\r\n--b1\r\n"
                                      "Content-Disposition: form-data; name=\"f\"; filename=\"p.png\"\r\nContent-Type: image/png\r\n\r\n"
                                      "\r\n--b\r\n\r\n--b1--\r\n");
    ASSERT_TRUE(parts);
    EXPECT_EQ(parts->find("a")->second.data, "one");
    EXPECT_EQ(parts->find("f")->second.filename, "p.png");
    EXPECT_EQ(parts->find("f")->second.data, "\r\n--b\r\n");
    // A body without its closing delimiter gives no result at all, not the parts read so far.
    EXPECT_FALSE(ParseMultipart("multipart/form-data; boundary=b1", "--b1\r\nno end"));
    EXPECT_FALSE(ParseMultipart("text/plain", "x"));

    std::string why;
    // Exactly 2048 by 2048 passes, so the limit on the sides is inclusive.
    EXPECT_TRUE(CheckPicture(Png(2048, 2048), 2 << 20, 2048, why)) << why;
    const std::string jpeg("\xff\xd8\xff\xe0\x00\x04\x00\x00\xff\xc2\x00\x11\x08\x00\x20\x00\x40\x03", 18);
    const auto info = CheckPicture(jpeg, 2 << 20, 2048, why);
    ASSERT_TRUE(info) << why;
    // Width and height differ on purpose, so a reader that swapped the two would fail here.
    EXPECT_EQ(info->width, 64);
    EXPECT_EQ(info->height, 32);
}

TEST(ConsoleParts, TwoProportionZ) {
    // The pooled share is 10/20 = 0.5 and the standard error sqrt(0.25 * (1/10 + 1/10)) = 0.2236,
    // so z = 0.8 / 0.2236 = 3.578. It is positive when the second group does better, and the
    // p-value is two-sided.
    const ProportionTest t = TwoProportionZ(1, 10, 9, 10);
    EXPECT_NEAR(t.z, 3.578, 0.001);
    EXPECT_NEAR(t.pValue, 0.000346, 0.00001);
    // With no wins in either group the pooled share is 0 and so is the standard error, which would
    // mean dividing by zero. The result is marked invalid instead, as it is for the empty group
    // below.
    EXPECT_FALSE(TwoProportionZ(0, 10, 0, 10).valid) << "no variation: nothing to test";
    EXPECT_FALSE(TwoProportionZ(1, 0, 1, 10).valid);
    // Equal shares give z = 0, and the two-sided p-value is then 1.
    EXPECT_NEAR(TwoProportionZ(50, 100, 50, 100).pValue, 1.0, 1e-9);
}

}  // namespace
}  // namespace bv::service
