// Two data folders against one running service, with the real game and the
// real service as processes over HTTPS: device A makes a transfer code, B
// restores it and sees A's home map; both play offline, then back up; the
// merged result keeps every star and skin. And the game killed by PID while a
// backup or a restore is on its way: nothing lost, nothing stored twice.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <fcntl.h>

#include <chrono>
#include <fstream>
#include <set>
#include <thread>

#include "platform/prefs/PlayerPrefs.h"
#include "profile/ProgressSnapshot.h"
#include "support/AppProcess.h"
#include "support/ServiceProcess.h"
#include "support/TempDataDir.h"

extern char** environ;

namespace bv {
namespace {

using Json = nlohmann::json;
namespace fs = std::filesystem;

class CloudBackupFlowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(service.Start(serviceDir.path())) << service.readyLine();
        port = service.port();
        tlsPort = service.tlsPort();
        for (const fs::path& dir : {a.path(), b.path()}) WriteSettings(dir);
    }

    // `deliveryFrames`: how many frames after its request the headless game
    // takes an answer in (a long wait holds a stored backup unconfirmed).
    void WriteSettings(const fs::path& dir, int deliveryFrames = 30) {
        std::ofstream(dir / "settings.json")
            << Json({{"cloudBackup", {{"address", service.httpsBase()}, {"minIntervalSeconds", 1}}},
                     {"webService", {{"caFile", service.caFile().string()}, {"timeoutSeconds", 3},
                                     {"headlessDeliveryFrames", deliveryFrames}}}})
                   .dump();
    }

    // The same service, stopped and started again on its ports and data.
    void RestartService() {
        service.Stop();
        ASSERT_TRUE(service.Start({serviceDir.path(), port, tlsPort, {}, {}})) << service.readyLine();
    }

    static void Store(const fs::path& dir, const std::map<std::string, snapshot::Value>& values) {
        PlayerPrefs prefs;
        ASSERT_TRUE(prefs.Open(dir));
        for (const auto& [key, value] : values) {
            if (const auto* i = std::get_if<std::int32_t>(&value)) prefs.SetInt(key, *i);
            else if (const auto* f = std::get_if<float>(&value)) prefs.SetFloat(key, *f);
            else prefs.SetString(key, std::get<std::string>(value));
        }
        prefs.Close();
    }
    static std::map<std::string, std::string> Stored(const fs::path& dir) {
        PlayerPrefs prefs;
        EXPECT_TRUE(prefs.Open(dir));
        std::map<std::string, std::string> out;
        for (const PrefEntry& e : prefs.AllEntries()) out[e.key] = e.value;
        prefs.Close();
        return out;
    }

    static fs::path Script(const fs::path& dir, const std::string& name, const std::vector<Json>& lines) {
        const fs::path file = dir / name;
        std::ofstream out(file);
        for (const Json& line : lines) out << line.dump() << "\n";
        return file;
    }
    // Clicks, one every `gap` frames from `first`.
    static std::vector<Json> Clicks(const std::vector<std::string>& names, int first, int gap = 3) {
        std::vector<Json> lines;
        for (const auto& n : names) {
            lines.push_back({{"frame", first}, {"click", n}});
            first += gap;
        }
        return lines;
    }

    static Json Run(const fs::path& dir, const std::string& extra) {
        const test::ProcessResult r = test::RunApp("--headless --seed 3 --data-dir " + dir.string() + " " + extra + " --dump-state");
        EXPECT_EQ(r.code, 0) << extra;
        const Json state = Json::parse(r.out, nullptr, false);
        EXPECT_TRUE(state.is_object()) << r.out.substr(0, 400);
        return state.is_object() ? state : Json::object();
    }

    // The rows of the service's backup store.
    std::int64_t Count(const std::string& sql) {
        sqlite3* db = nullptr;
        std::int64_t n = -1;
        if (sqlite3_open_v2((serviceDir.path() / "backups.sqlite").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt* stmt = nullptr;
            if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
                n = sqlite3_column_int64(stmt, 0);
            sqlite3_finalize(stmt);
        }
        sqlite3_close(db);
        return n;
    }

    // Level 12 reached, stars on 1-11, three skins, 300 bricks.
    static void DeviceAProfile(const fs::path& dir) {
        std::map<std::string, snapshot::Value> v = {{"b", 12}, {"brick_number", 300}, {"have_ball_skin", std::string("1,4,12")},
                                                    {"ball_skin", 4}, {"sign_days", 3}, {"LastSignTime", std::string("2026-12-21 09:00:00")}};
        const int stars[] = {3, 2, 3, 1, 3, 2, 3, 2, 1, 3, 2};
        for (int level = 1; level <= 11; ++level) v[std::to_string(level)] = stars[level - 1];
        Store(dir, v);
    }

    std::string MakeCode() {
        const Json state = Run(a.path(), "--frames 200 --input " +
                                             Script(a.path(), "code.jsonl", Clicks({"ButtonSetting", "ButtonTransfer"}, 20, 40)).string());
        const Json& cloud = state["cloudBackup"];
        EXPECT_TRUE(cloud["account"].get<bool>()) << cloud.dump();
        EXPECT_EQ(cloud["code"]["phase"], "done") << cloud.dump();
        return cloud["code"]["code"].get<std::string>();
    }

    // B types the code (on the on-screen keys, or on a keyboard: in lower
    // case, a space for a dash), checks it and confirms.
    std::vector<Json> RestoreScript(const std::string& code, bool keyboard = false) {
        std::vector<std::string> clicks = {"HomeRestore"};
        for (char c : code)
            if (c != '-' && !keyboard) clicks.push_back(std::string("Key") + c);
        clicks.push_back("ButtonCheckCode");
        std::vector<Json> lines = Clicks(clicks, 20, keyboard ? 10 : 3);
        if (keyboard) {
            std::string typed;
            for (char c : code) typed += c == '-' ? ' ' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            lines.insert(lines.begin() + 1, Json{{"frame", 25}, {"text", typed.substr(0, 7)}});
            lines.insert(lines.begin() + 2, Json{{"frame", 26}, {"text", "x\b" + typed.substr(7)}});  // a slip, erased
        }
        const int last = lines.back()["frame"].get<int>();
        lines.push_back({{"frame", last + 45}, {"click", "ButtonConfirmRestore"}});
        return lines;
    }

    test::TempDataDir serviceDir, a, b;
    test::ServiceProcess service;
    int port = 0, tlsPort = 0;
};

TEST_F(CloudBackupFlowTest, ARestoredDeviceSeesTheSameMapAndOfflinePlayOnBothMergesEveryStarAndSkin) {
    DeviceAProfile(a.path());
    const std::string code = MakeCode();
    ASSERT_EQ(code.size(), 14u);
    EXPECT_EQ(fs::status(a.path() / "cloud_backup.json").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    const Json homeA = Run(a.path(), "--frames 5")["home"];

    // B: a fresh install (its first launch plays level 1), then restores on its home screen.
    Run(b.path(), "--frames 30");
    Json stateB = Run(b.path(), "--frames 200 --input " + Script(b.path(), "restore.jsonl", RestoreScript(code, true)).string());
    EXPECT_EQ(stateB["cloudBackup"]["restore"]["phase"], "done") << stateB["cloudBackup"].dump();
    EXPECT_EQ(stateB["cloudBackup"]["peek"]["level"], 12);
    EXPECT_EQ(stateB["cloudBackup"]["peek"]["bricks"], 300);
    EXPECT_EQ(stateB["cloudBackup"]["peek"]["skins"], Json::parse("[1,4,12]"));
    const Json homeB = Run(b.path(), "--frames 5")["home"];
    EXPECT_EQ(homeB["levelUnlock"], 12);
    EXPECT_EQ(homeB["map"], homeA["map"]);  // the same level map, stars and all

    // Both play offline: A wins level 4's third star and buys skin 9; later B
    // wins level 12 (two stars), buys skin 7 and spends bricks.
    service.Stop();
    Store(a.path(), {{"4", 3}, {"have_ball_skin", std::string("1,4,12,9")}, {"ball_skin", 9}, {"brick_number", 280}});
    Json offline = Run(a.path(), "--frames 120");
    EXPECT_TRUE(offline["cloudBackup"]["pending"].get<bool>()) << offline["cloudBackup"].dump();  // kept for later
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));  // B's change is the newer by the clock
    Store(b.path(), {{"b", 13}, {"12", 2}, {"have_ball_skin", std::string("1,4,12,7")}, {"ball_skin", 7},
                     {"brick_number", 150}});
    offline = Run(b.path(), "--frames 120");
    EXPECT_TRUE(offline["cloudBackup"]["pending"].get<bool>());

    // Back online: A is told its progress moved (its last offline play is merged
    // in, once) and carries on as a new account; B gets the merge.
    RestartService();
    const Json afterA = Run(a.path(), "--frames 200")["cloudBackup"];
    EXPECT_NE(afterA["note"].get<std::string>().find("moved"), std::string::npos) << afterA.dump();
    EXPECT_TRUE(afterA["account"].get<bool>());  // a new one
    EXPECT_FALSE(afterA["pending"].get<bool>());
    const Json afterB = Run(b.path(), "--frames 200")["cloudBackup"];
    EXPECT_FALSE(afterB["pending"].get<bool>()) << afterB.dump();

    const auto merged = Stored(b.path());
    EXPECT_EQ(merged.at("b"), "13");
    EXPECT_EQ(merged.at("4"), "3");   // from A
    EXPECT_EQ(merged.at("12"), "2");  // from B
    for (int level = 1; level <= 11; ++level) EXPECT_GE(std::stoi(merged.at(std::to_string(level))), 1) << level;
    const auto skins = snapshot::ParseSkins(merged.at("have_ball_skin"));
    ASSERT_TRUE(skins);
    EXPECT_EQ(std::set<std::int32_t>(skins->begin(), skins->end()), (std::set<std::int32_t>{1, 4, 7, 9, 12}));
    EXPECT_EQ(merged.at("brick_number"), "150");  // the newer device's spendables
    EXPECT_EQ(merged.at("ball_skin"), "7");
    // A kept what it had.
    const auto kept = Stored(a.path());
    EXPECT_EQ(kept.at("4"), "3");
    EXPECT_EQ(kept.at("brick_number"), "280");
    EXPECT_EQ(Count("SELECT COUNT(*) FROM backup_accounts"), 2);
}

TEST_F(CloudBackupFlowTest, TheBackKeyClosesACloudPanelAndDoesNotAskToQuit) {
    Store(a.path(), {{"b", 2}});
    std::vector<Json> lines = Clicks({"ButtonSetting", "ButtonTransfer"}, 20, 30);
    lines.push_back({{"frame", 90}, {"key", "back"}});
    lines.push_back({{"frame", 110}, {"click", "ButtonRestore"}});
    lines.push_back({{"frame", 140}, {"key", "back"}});
    const Json state = Run(a.path(), "--frames 160 --input " + Script(a.path(), "back.jsonl", lines).string());
    EXPECT_EQ(state["panels"], Json::parse(R"(["panelSetting"])")) << state["panels"].dump();
    // With no cloud panel open, the back key asks to quit as before.
    lines.push_back({{"frame", 170}, {"key", "back"}});
    const Json after = Run(a.path(), "--frames 190 --input " + Script(a.path(), "back2.jsonl", lines).string());
    EXPECT_NE(after["panels"].dump().find("panelOutGame"), std::string::npos) << after["panels"].dump();
}

pid_t Spawn(const std::vector<std::string>& args) {
    std::vector<std::string> copy = args;
    std::vector<char*> argv;
    std::string exe = BV_EXE_PATH;
    argv.push_back(exe.data());
    for (auto& arg : copy) argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    if (posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Waits until the game's state file holds `field` (a request written down), at most 20 s.
bool WaitForField(const fs::path& dir, const std::string& field) {
    for (int i = 0; i < 400; ++i) {
        std::ifstream in(dir / "cloud_backup.json");
        const std::string text((std::istreambuf_iterator<char>(in)), {});
        if (text.find("\"" + field + "\"") != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

void KillByPid(pid_t pid) {
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
}

TEST_F(CloudBackupFlowTest, KilledDuringABackupOrARestoreNothingIsLostOrStoredTwice) {
    DeviceAProfile(a.path());
    const auto waitFor = [&](const std::string& sql, std::int64_t n) {
        for (int i = 0; i < 2000 && Count(sql) < n; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return Count(sql) >= n;
    };
    const std::string snapshots = "SELECT COUNT(*) FROM backup_snapshots";
    // Stored by the service, its answer not yet taken by the game: killed.
    // The first backup (which makes the account), then a later one.
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        if (round == 2) Store(a.path(), {{"brick_number", 777}});
        WriteSettings(a.path(), 100000);
        const pid_t game = Spawn({"--headless", "--data-dir", a.path().string(), "--frames", "100000000"});
        ASSERT_GT(game, 0);
        ASSERT_TRUE(waitFor(snapshots, round));
        KillByPid(game);
        // The next start sends the same backup again; the service stores it once.
        WriteSettings(a.path());
        const Json cloud = Run(a.path(), "--frames 120")["cloudBackup"];
        EXPECT_TRUE(cloud["account"].get<bool>()) << cloud.dump();
        EXPECT_FALSE(cloud["pending"].get<bool>());
        EXPECT_EQ(cloud["version"], round);
        EXPECT_EQ(Count("SELECT COUNT(*) FROM backup_accounts"), 1);
        EXPECT_EQ(Count(snapshots), round);
    }
    // Killed before the service got it (the service hangs): sent on the next start.
    Store(a.path(), {{"brick_number", 778}});
    service.Pause();
    pid_t game = Spawn({"--headless", "--data-dir", a.path().string(), "--frames", "100000000"});
    ASSERT_TRUE(WaitForField(a.path(), "pendingBackup"));
    KillByPid(game);
    service.Resume();
    EXPECT_EQ(Run(a.path(), "--frames 120")["cloudBackup"]["version"], 3);
    EXPECT_EQ(Count(snapshots), 3);

    // A restore the service carried out, killed before the game took the answer:
    // the next start finishes it, and the code is used once.
    const std::string code = MakeCode();
    Run(b.path(), "--frames 30");
    WriteSettings(b.path(), 400);
    std::vector<Json> lines = RestoreScript(code);
    lines.back()["frame"] = 520;  // after the code's check has come back
    game = Spawn({"--headless", "--data-dir", b.path().string(), "--frames", "100000000", "--input",
                  Script(b.path(), "restore.jsonl", lines).string()});
    ASSERT_TRUE(waitFor("SELECT COUNT(*) FROM backup_codes WHERE state = 'used'", 1));
    KillByPid(game);
    WriteSettings(b.path());
    const Json cloud = Run(b.path(), "--frames 120")["cloudBackup"];
    // Killed before the game took the answer, the next start finishes the restore
    // ("done"); on a loaded machine the game may have taken it just before the kill
    // ("idle", already applied). Either way the progress below is A's, once.
    const std::string phase = cloud["restore"]["phase"].get<std::string>();
    EXPECT_TRUE(phase == "done" || phase == "idle") << cloud.dump();
    EXPECT_TRUE(cloud["account"].get<bool>());
    EXPECT_EQ(Stored(b.path()).at("brick_number"), "778");
    EXPECT_EQ(Count("SELECT COUNT(*) FROM backup_accounts"), 1);  // B took A's, made none of its own
    EXPECT_EQ(Count("SELECT COUNT(*) FROM backup_codes WHERE state = 'used'"), 1);
    // A's next backup hears that its progress moved.
    Store(a.path(), {{"brick_number", 5}});
    EXPECT_NE(Run(a.path(), "--frames 200")["cloudBackup"]["note"].get<std::string>().find("moved"), std::string::npos);
}

}  // namespace
}  // namespace bv
