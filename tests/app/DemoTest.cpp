// A first run that explains itself: the headless demo (scripts/play.sh with
// no display) plays in a throwaway folder and leaves the player's own data
// folder as it was, prints a short summary and keeps a picture of its last
// frame; the game's keys can be scripted and the focus read back.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/prefs/PlayerPrefs.h"
#include "support/AppProcess.h"
#include "support/TempDataDir.h"

namespace bv::test {
namespace {

namespace fs = std::filesystem;

ProcessResult Shell(const std::string& cmd) {
    ProcessResult r;
    FILE* p = popen((cmd + " 2>&1").c_str(), "r");
    if (!p) return r;
    std::array<char, 65536> buf{};
    while (size_t n = fread(buf.data(), 1, buf.size(), p)) r.out.append(buf.data(), n);
    const int status = pclose(p);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

std::string After(const std::string& text, const std::string& marker) {
    const auto at = text.find(marker);
    if (at == std::string::npos) return "";
    const auto end = text.find('\n', at);
    return text.substr(at + marker.size(), end - at - marker.size());
}

TEST(DemoTest, TheHeadlessDemoLeavesTheDefaultDataFolderUntouchedAndSaysWhatHappened) {
    TempDataDir home;
    const fs::path repo = fs::path(BV_FUZZ_DIR).parent_path();
    const fs::path own = home.path() / ".local" / "share" / "brickvolley";
    // A player who has played before: the demo must not add to that profile.
    fs::create_directories(own);
    { std::ofstream(own / "marker") << "mine"; }
    const ProcessResult r = Shell("cd '" + repo.string() + "' && env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_DATA_HOME -u BV_LOG HOME='" +
                                  home.path().string() + "' TMPDIR='" + home.path().string() +
                                  "' BV_NO_SETUP=1 BV_PLAY_EXE='" BV_EXE_PATH "' scripts/play.sh");
    ASSERT_EQ(r.code, 0) << r.out;
    // The player's folder holds what it held, nothing more.
    std::vector<std::string> inside;
    for (const auto& e : fs::directory_iterator(own)) inside.push_back(e.path().filename().string());
    EXPECT_EQ(inside, std::vector<std::string>{"marker"});
    // What it prints: where it plays, and the summary; no state dump, no info lines.
    EXPECT_NE(r.out.find("throwaway data folder"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Level 1: won"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("stars 3 of 3"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Turns "), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find('{'), std::string::npos) << "no JSON unless asked";
    EXPECT_EQ(r.out.find("[info]"), std::string::npos) << r.out;
    int lines = 0;
    for (char ch : r.out) lines += ch == '\n';
    EXPECT_LE(lines, 10) << r.out;
    const fs::path picture = After(r.out, "Picture of the last frame: ");
    ASSERT_FALSE(picture.empty()) << r.out;
    EXPECT_TRUE(fs::is_regular_file(picture));
    EXPECT_GT(fs::file_size(picture), 1000u);
    // The throwaway folder itself is gone; the picture stays.
    EXPECT_FALSE(fs::exists(picture.parent_path() / "data"));
}

TEST(DemoTest, ScriptedKeysMoveAndPressTheFocusAndTheDumpNamesIt) {
    TempDataDir dir;
    const fs::path script = dir.path() / "keys.jsonl";
    struct Case {
        std::string lines;
        nlohmann::json focus;
        int scene;
    };
    const Case cases[] = {
        {"", nullptr, 2},
        // Tab three times: quit, settings, then the first level button.
        {R"({"frame":3,"key":"tab"})" "\n" R"({"frame":5,"key":"tab"})" "\n" R"({"frame":7,"key":"tab"})", "Level1", 2},
        {R"({"frame":3,"key":"tab"})" "\n" R"({"frame":5,"key":"shift+tab"})", "ButtonRate", 2},
        {R"({"frame":3,"key":"down"})" "\n" R"({"frame":5,"key":"down"})", "Level1", 2},
        // Enter on Play opens level 1; in play the keys aim, and the ring is gone.
        {R"({"frame":3,"key":"tab"})" "\n" R"({"frame":5,"key":"tab"})" "\n" R"({"frame":7,"key":"tab"})" "\n"
         R"({"frame":9,"key":"tab"})" "\n" R"({"frame":11,"key":"enter"})" "\n" R"({"frame":100,"key":"left"})" "\n"
         R"({"frame":110,"key":"space"})" "\n" R"({"frame":150,"key":"r"})",
         nullptr, 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.lines);
        fs::remove_all(dir.path() / "data");
        fs::create_directories(dir.path() / "data");
        {
            // A returning player (level 1 reached), so the launch opens the home screen.
            std::ofstream(script) << k.lines << "\n";
        }
        const std::string data = (dir.path() / "data").string();
        ProcessResult first = RunApp("--headless --data-dir " + data + " --frames 1");
        ASSERT_EQ(first.code, 0);
        const ProcessResult r = RunApp("--headless --data-dir " + data + " --frames 200 --seed 3 --input " +
                                       script.string() + " --dump-state");
        ASSERT_EQ(r.code, 0) << r.out;
        const auto j = nlohmann::json::parse(r.out, nullptr, false);
        ASSERT_FALSE(j.is_discarded());
        EXPECT_EQ(j["focus"], k.focus);
        EXPECT_EQ(j["scene"]["index"], k.scene);
    }
}

// A script of key taps, one every other frame from frame 3 on.
std::string KeyScript(const std::vector<std::string>& keys) {
    std::string out;
    long long frame = 3;
    for (const std::string& k : keys) {
        out += R"({"frame":)" + std::to_string(frame) + R"(,"key":")" + k + "\"}\n";
        frame += 2;
    }
    return out;
}

std::vector<std::string> Repeat(const std::string& key, int times) { return std::vector<std::string>(times, key); }

// With 60 levels unlocked the map opens near level 60 and shows a few rows:
// the keys still walk it level by level, 1 to 40 and back, scrolling it.
TEST(DemoTest, ScriptedKeysWalkTheWholeMapFromLevelOneToFortyAndBack) {
    TempDataDir dir;
    const fs::path data = dir.path() / "data";
    fs::create_directories(data);
    ASSERT_EQ(RunApp("--headless --data-dir " + data.string() + " --frames 1").code, 0);
    {
        PlayerPrefs prefs;
        ASSERT_TRUE(prefs.Open(data));
        prefs.SetInt("b", 60);
    }
    const fs::path script = dir.path() / "keys.jsonl";
    auto focusAfter = [&](const std::vector<std::string>& keys) -> std::string {
        std::ofstream(script) << KeyScript(keys);
        const long long frames = 3 + 2 * static_cast<long long>(keys.size()) + 10;
        const ProcessResult r = RunApp("--headless --data-dir " + data.string() + " --frames " + std::to_string(frames) +
                                       " --seed 3 --input " + script.string() + " --dump-state");
        const auto j = nlohmann::json::parse(r.out, nullptr, false);
        if (r.code != 0 || j.is_discarded() || !j["focus"].is_string()) return "(none)";
        return j["focus"].get<std::string>();
    };
    // Quit, settings, then the first level in view: far from level 1.
    const std::vector<std::string> intoMap = Repeat("tab", 3);
    const std::string first = focusAfter(intoMap);
    ASSERT_EQ(first.rfind("Level", 0), 0u) << first;
    const int shown = std::stoi(first.substr(5));
    ASSERT_GT(shown, 10) << "level 1 is out of view when the map opens";
    std::vector<std::string> toOne = intoMap;
    for (const std::string& k : Repeat("shift+tab", shown - 1)) toOne.push_back(k);
    std::vector<std::string> toForty = toOne;
    for (const std::string& k : Repeat("tab", 39)) toForty.push_back(k);
    std::vector<std::string> back = toForty;
    for (const std::string& k : Repeat("shift+tab", 39)) back.push_back(k);
    std::vector<std::string> pastOne = toOne;
    pastOne.push_back("shift+tab");
    struct Case {
        const char* what;
        const std::vector<std::string>& keys;
        std::string focus;
    };
    const Case cases[] = {
        {"back to level 1", toOne, "Level1"},
        {"on to level 40", toForty, "Level40"},
        {"and back to level 1", back, "Level1"},
        {"before level 1: the top band", pastOne, "ButtonSetting"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        EXPECT_EQ(focusAfter(k.keys), k.focus);
    }
}

TEST(DemoTest, AWindowResizedInAScriptIsLaidOutForItsNewShape) {
    TempDataDir dir;
    const fs::path script = dir.path() / "resize.jsonl";
    std::ofstream(script) << R"({"frame":60,"window":"540x960"})" << "\n";
    const std::string data = dir.path().string();
    const ProcessResult resized = RunApp("--headless --data-dir " + data + " --level 1 --window 1080x2340 --frames 90 --input " +
                                         script.string() + " --dump-state");
    ASSERT_EQ(resized.code, 0);
    const ProcessResult fresh = RunApp("--headless --data-dir " + data + " --level 1 --frames 30 --dump-state");
    const auto a = nlohmann::json::parse(resized.out), b = nlohmann::json::parse(fresh.out);
    EXPECT_EQ(a["screen"]["width"], 540);
    EXPECT_EQ(a["screen"]["height"], 960);
    EXPECT_EQ(a["screen"]["orthographicSize"], b["screen"]["orthographicSize"]);
}

}  // namespace
}  // namespace bv::test
