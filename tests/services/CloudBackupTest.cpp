// The game's side of the cloud backup, in one process: what a snapshot takes
// from the store and gives back, and how the uploader meets a service that
// answers garbage, is slow, or is switched off by the player.
#include "services/CloudBackup.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

#include "../platform/net/LocalServer.h"
#include "platform/net/WebClient.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/services/Settings.h"
#include "profile/AppInitInfo.h"
#include "support/RuntimeFixture.h"
#include "support/TestCertificates.h"

namespace bv {
namespace {

using Json = nlohmann::json;

// The tests drive the uploader by hand: StartAgainst points it at a server, and each Frame call
// advances it to a time the test picks, so long waits pass without real waiting.
class CloudBackupTest : public test::RuntimeFixture {
protected:
    void SetUp() override {
        RuntimeFixture::SetUp();
        ASSERT_TRUE(test::Certificates().ok);
    }
    void TearDown() override {
        // Uploader and client are shut down before the base fixture takes down the runtime they
        // work in.
        backup.Stop();
        client.CancelAll();
        RuntimeFixture::TearDown();
    }

    void StartAgainst(const std::string& base, int deliveryFrames = 0) {
        // The 3 s timeout leaves room for the 1.5 s answer of the slow-service test, and the 1 s
        // interval keeps the simulated waits short. The authority file lets the client accept the
        // test server's certificate.
        settings.LoadText(Json({{"cloudBackup", {{"address", base}, {"minIntervalSeconds", 1}}},
                                {"webService", {{"caFile", test::Certificates().caCert.string()}, {"timeoutSeconds", 3}}}})
                              .dump(),
                          "test");
        client.SetDeliveryFrames(deliveryFrames);
        // With everyFrame off, the uploader moves only when Frame steps it.
        backup.Start(dataDir(), settings, client, /*everyFrame=*/false);
        ASSERT_TRUE(backup.started());
    }
    // One frame of the uploader and the client at `t` seconds; how long it took.
    double Frame(double t) {
        // Two clocks are in use: t is the uploader's simulated time, while the returned duration
        // is real time, measured so that a blocking call would show.
        const auto start = std::chrono::steady_clock::now();
        backup.Step(t);
        client.Poll();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    // These entries make the store worth backing up; without such progress the uploader tests
    // would have nothing to send.
    void Progress() {
        PlayerPrefs& p = PlayerPrefs::Instance();
        p.SetInt("b", 9);
        p.SetInt("4", 2);
        p.SetInt("brick_number", 120);
        p.SetString("have_ball_skin", "1,5");
    }

    // backup is declared last and so destroyed first, before the settings and the client it was
    // started with.
    Settings settings;
    WebClient client;
    CloudBackup backup;
};

TEST_F(CloudBackupTest, ASnapshotTakesWhatThePlayerOwnsAndLeavesDeviceStateAndDamage) {
    PlayerPrefs& p = PlayerPrefs::Instance();
    Progress();
    p.SetFloat("m", 1.25f);
    p.SetString("h", "1,2,3");
    p.SetInt("endless_best_score", 77);
    // Device-bound, and values the store's readers would refuse.
    p.SetString("GDEV_ID", "device-1");
    p.SetInt("Ad_Clicks", 4);
    p.SetString("FirstAdClickTime", "2026-12-24 10:00:00");
    p.SetString("oldGetAppUpMsgTime", "2026-12-24 10:00:00");
    // Three kinds of damage: text where a number belongs, a number out of range, and a selected
    // skin that is missing from the owned list "1,5".
    p.SetString("rocket_num", "lots");
    p.SetInt("sign_days", 99);
    p.SetInt("ball_skin", 7);  // not owned

    const snapshot::Snapshot s = CloudBackup::TakeSnapshot(p, 42);
    EXPECT_EQ(s.changedAt, 42);
    // A refused value is left out on its own; the sound entries beside it are still taken, as the
    // checks below show.
    for (const char* key : {"GDEV_ID", "Ad_Clicks", "FirstAdClickTime", "oldGetAppUpMsgTime", "rocket_num", "sign_days",
                            "ball_skin"})
        EXPECT_FALSE(s.values.count(key)) << key;
    EXPECT_EQ(std::get<std::int32_t>(s.values.at("b")), 9);
    EXPECT_EQ(std::get<float>(s.values.at("m")), 1.25f);
    EXPECT_EQ(std::get<std::string>(s.values.at("h")), "1,2,3");
    std::string why;
    ASSERT_TRUE(snapshot::Parse(snapshot::ToText(s), why)) << why;  // what the game sends, the service takes

    // Applied to another store, it is the same progress, and the device's own keys stay.
    snapshot::Snapshot other = s;
    // The copy differs from the store in both ways that matter: a changed value, which must
    // overwrite, and a missing key, which must delete.
    other.values["brick_number"] = 5;
    other.values.erase("h");
    ASSERT_TRUE(CloudBackup::ApplySnapshot(p, other));
    EXPECT_EQ(p.GetInt("brick_number"), 5);
    EXPECT_FALSE(p.HasKey("h"));              // a key the snapshot does not hold goes
    EXPECT_EQ(p.GetString("GDEV_ID"), "device-1");  // device-bound: untouched
    EXPECT_EQ(AppInitInfo::bricks, 5);        // the profile reloaded
    EXPECT_EQ(AppInitInfo::have_skin, (std::vector<std::int32_t>{1, 5}));
    // The same stamp 42 is passed again so that the comparison turns on the values: what was
    // applied is exactly what a new snapshot reads back.
    EXPECT_EQ(CloudBackup::TakeSnapshot(p, 42), other);
}

// The starting entries alone, first level with no result and the one skin, do not count as
// progress, so having keys in the store is not enough.
TEST_F(CloudBackupTest, AFreshInstallIsNotWorthAnAccount) {
    PlayerPrefs& p = PlayerPrefs::Instance();
    p.SetInt("b", 1);
    p.SetInt("1", 0);
    p.SetString("have_ball_skin", "1");
    EXPECT_FALSE(CloudBackup::WorthKeeping(CloudBackup::TakeSnapshot(p, 0)));
    p.SetInt("rocket_num", 1);  // a skill spent is progress made
    EXPECT_TRUE(CloudBackup::WorthKeeping(CloudBackup::TakeSnapshot(p, 0)));
}

TEST_F(CloudBackupTest, ADamagedStateFileIsRefusedPieceByPieceAndMadePrivate) {
    struct Case {
        const char* text;
        bool account, pending;
    };
    // Each text breaks one thing: the syntax, the form of the account id, the length of the secret
    // beside a well-formed id, the type of a key, or a field missing from a pending record. None
    // may leave an account or a pending job behind.
    const std::vector<Case> cases = {
        {"not json", false, false},
        {R"({"account":"../x","secret":"y"})", false, false},
        {R"({"account":")" "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa" R"(","secret":"short"})", false, false},
        {R"({"pendingBackup":{"key":5,"snapshot":"{}","base":0,"create":true}})", false, false},
        {R"({"pendingBackup":{"key":"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa","base":0,"create":true}})", false, false},
        {R"({"pendingRestore":{"key":"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"}})", false, false},
    };
    const auto file = dataDir() / CloudBackup::kStateFileName;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The uploader of the previous case is still running, so it is stopped before its state
        // file is replaced.
        backup.Stop();
        std::ofstream(file) << c.text;
        // The file is deliberately made readable by others, so the check below proves that
        // starting the uploader narrows it to the owner.
        std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                                               std::filesystem::perms::others_read);
        StartAgainst("https://127.0.0.1:9");
        EXPECT_EQ(backup.hasAccount(), c.account);
        EXPECT_EQ(backup.pending(), c.pending);
        EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms::all,
                  std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
        for (int i = 0; i < 5; ++i) Frame(i);  // and nothing throws
    }
}

TEST_F(CloudBackupTest, GarbageAnswersKeepTheBackupWrittenDownAndTheStoreUntouched) {
    std::atomic<int> requests{0};
    test::LocalServer server(
        [&](httplib::Server& s) {
            s.Post("/backup/create", [&](const httplib::Request&, httplib::Response& res) {
                // The counter picks the reply, so three requests in a row meet all three kinds of
                // garbage, and the loop below waits for the third. It is atomic because handlers
                // run on server threads.
                const int n = requests++;
                // Not JSON; JSON of another shape; an account id that is not one.
                const char* bodies[] = {"<html>oops</html>", R"({"accepted":1})",
                                        R"({"account":"../../etc","secret":"x","version":1})"};
                res.set_content(bodies[n % 3], "application/json");
            });
        },
        test::Certificates().serverCert.string(), test::Certificates().serverKey.string());
    Progress();
    const auto before = PlayerPrefs::Instance().AllEntries().size();
    StartAgainst(server.Url(""));
    double t = 0;
    // Each turn adds half a second of simulated time so that the retry delays run out quickly,
    // while the 5 ms sleep gives the real server time to answer. The limit is 300 simulated
    // seconds.
    for (int i = 0; i < 600 && requests < 3; ++i, t += 0.5) {
        Frame(t);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // t stands still here: these frames collect what has arrived without letting another retry
    // delay run out.
    for (int i = 0; i < 50; ++i) Frame(t);  // the last answer taken
    EXPECT_GE(requests.load(), 3);
    EXPECT_FALSE(backup.hasAccount());
    EXPECT_TRUE(backup.pending());  // still written down, for the next attempt
    EXPECT_EQ(PlayerPrefs::Instance().AllEntries().size(), before);
    std::ifstream in(dataDir() / CloudBackup::kStateFileName);
    // With exceptions off, unreadable text gives a discarded value, which is not an object, so the
    // assertion below reports it.
    const Json state = Json::parse(in, nullptr, false);
    ASSERT_TRUE(state.is_object());
    // The third reply held an id with path characters; an empty account shows that it was not
    // written down.
    EXPECT_EQ(state["account"], "");
}

TEST_F(CloudBackupTest, ASlowServiceNeverHoldsAFrame) {
    std::atomic<bool> answered{false};
    test::LocalServer server(
        [&](httplib::Server& s) {
            s.Post("/backup/create", [&](const httplib::Request&, httplib::Response& res) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1500));
                // Id and secret have the lengths the uploader accepts, 32 and 64 characters, so
                // this late answer must create the account.
                res.set_content(R"({"account":")" + std::string(32, 'a') + R"(","secret":")" + std::string(64, 'b') +
                                    R"(","version":1})",
                                "application/json");
                answered = true;
            });
        },
        test::Certificates().serverCert.string(), test::Certificates().serverKey.string());
    Progress();
    StartAgainst(server.Url(""));
    double slowest = 0, t = 0;
    // Frames advance at the game's 60 per second. With 10 ms of sleep each, 400 of them last at
    // least 4 real seconds, well beyond the 1.5 s answer; the loop ends early once the account
    // exists.
    for (int i = 0; i < 400 && !backup.hasAccount(); ++i, t += 1.0 / 60) {
        slowest = std::max(slowest, Frame(t));
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(answered.load());
    EXPECT_TRUE(backup.hasAccount());
    EXPECT_FALSE(backup.pending());
    // The answer took 1.5 s; no frame waited for it (a blocking call would show it whole).
    EXPECT_LT(slowest, 0.5);
}

TEST_F(CloudBackupTest, BackupsTurnedOffSendNothingAndAStoppedServiceIsRetried) {
    std::atomic<int> requests{0};
    auto routes = [&](httplib::Server& s) {
        s.Post("/backup/create", [&](const httplib::Request&, httplib::Response& res) {
            ++requests;
            res.status = 503;
            res.set_content(R"({"error":"storage unavailable; try again later"})", "application/json");
        });
    };
    test::LocalServer server(routes, test::Certificates().serverCert.string(), test::Certificates().serverKey.string());
    Progress();
    // Switched off before the start, so that not even the first frame can send. The 120 frames
    // below cover 60 simulated seconds against a minimum interval of 1 s.
    backup.SetEnabled(false);
    StartAgainst(server.Url(""));
    double t = 0;
    for (int i = 0; i < 120; ++i, t += 0.5) Frame(t);
    EXPECT_EQ(requests.load(), 0);
    EXPECT_FALSE(backup.pending());

    backup.SetEnabled(true);
    // t carries on from the disabled stretch, since the uploader's time should not jump back.
    // Three requests show that a 503 leads to retries.
    for (int i = 0; i < 400 && requests < 3; ++i, t += 0.5) {
        Frame(t);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Refused for now: tried again, backing off, the backup kept.
    EXPECT_GE(requests.load(), 3);
    EXPECT_TRUE(backup.pending());
}

}  // namespace
}  // namespace bv
