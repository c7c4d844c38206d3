// The player's own settings.json in the data folder, laid over the game's.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/engine/Log.h"
#include "platform/services/Settings.h"
#include "support/TempDataDir.h"

namespace bv {
namespace {

// The base that both tests overlay. It holds an object inside an object and a list of two entries,
// so merging and replacing give different results.
constexpr std::string_view kGame = R"({
  "webService": { "host": "api.example", "timeoutSeconds": 10, "tls": { "verify": true } },
  "notifications": { "enableNotify": true, "items": [ { "id": 1 }, { "id": 2 } ] },
  "store": { "androidPagePrefix": "market://details?id=" }
})";

// The stream closes on return, so the text is on disk before Overlay opens the file.
void Write(const std::filesystem::path& file, std::string_view text) {
    std::ofstream out(file, std::ios::binary);
    out << text;
}

TEST(SettingsOverlay, MergesObjectsKeyByKeyAndReplacesEverythingElse) {
    test::TempDataDir dir;
    // Each entry tries one rule: host exists in the base, caFile does not, tls is an object on
    // both sides and so is merged in turn, and items is a list.
    Write(dir / "settings.json", R"({
      "webService": { "host": "127.0.0.1:8443", "caFile": "ca.pem", "tls": { "extra": 1 } },
      "notifications": { "items": [ { "id": 9 } ] }
    })");
    Settings s;
    ASSERT_TRUE(s.LoadText(kGame, "game.json"));
    EXPECT_TRUE(s.Overlay(dir / "settings.json"));
    EXPECT_EQ(s.GetString("webService.host"), "127.0.0.1:8443");       // replaced
    EXPECT_EQ(s.GetString("webService.caFile"), "ca.pem");             // added
    EXPECT_EQ(s.GetInt("webService.timeoutSeconds"), 10);              // kept beside it
    EXPECT_TRUE(s.GetBool("webService.tls.verify"));                   // two levels down, kept
    EXPECT_EQ(s.GetInt("webService.tls.extra"), 1);
    EXPECT_TRUE(s.GetBool("notifications.enableNotify"));
    // Merging by position would have left 2 entries, with id 9 in front of id 2.
    EXPECT_EQ(s.ArraySize("notifications.items"), 1u);                 // a list is replaced whole
    EXPECT_EQ(s.GetInt("notifications.items.0.id"), 9);
    EXPECT_EQ(s.GetString("store.androidPagePrefix"), "market://details?id=");
}

TEST(SettingsOverlay, ABadOrMissingFileChangesNothing) {
    test::TempDataDir dir;
    std::filesystem::create_directory(dir / "folder.json");
    Write(dir / "broken.json", R"({"webService": {"host": "x")");
    Write(dir / "list.json", R"([1, 2])");
    // One byte over the limit. Blanks alone are not valid JSON either, so the expected "larger
    // than" line shows that the size was the reason given.
    Write(dir / "huge.json", std::string(Settings::kMaxFileBytes + 1, ' '));
    struct Case {
        const char* file;
        const char* logged;  // empty: nothing logged
    };
    const Case cases[] = {
        {"absent.json", ""},
        {"folder.json", "not a regular file"},
        {"broken.json", "overrides nothing"},
        {"list.json", "not an object"},
        {"huge.json", "larger than"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Settings s;
        ASSERT_TRUE(s.LoadText(kGame, "game.json"));
        // Capturing starts after the base is loaded, so the log holds what Overlay wrote and
        // nothing earlier.
        LogCapture log;
        EXPECT_FALSE(s.Overlay(dir / c.file));
        // One replaced value and one list size stand for the whole: a partly applied overlay would
        // show in the host, a cleared one in both.
        EXPECT_EQ(s.GetString("webService.host"), "api.example");
        EXPECT_EQ(s.ArraySize("notifications.items"), 2u);
        // Looks at the first character: an empty expectation means that the log must stay empty,
        // as for a file that does not exist. Having no overlay is a normal case, while an unusable
        // one has to be reported.
        if (*c.logged)
            EXPECT_TRUE(log.Contains(c.logged)) << log.Text();
        else
            EXPECT_EQ(log.LineCount(), 0) << log.Text();
    }
}

}  // namespace
}  // namespace bv
