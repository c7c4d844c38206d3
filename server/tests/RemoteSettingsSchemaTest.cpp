// The game and the console read one table of remote keys. This test feeds the
// same values to both — the game's RemoteConfig (as the game declares its
// keys) and the console's check of a version — and wants the same verdict on
// every type and range boundary, so neither can move without the other.
#include <gtest/gtest.h>

#include "console/SettingsDoc.h"
#include "platform/services/RemoteConfig.h"
#include "services/RemoteSettingsHandler.h"
#include "services/RemoteSettingsKeys.h"

namespace bv::service {
namespace {

TEST(RemoteSettingsSchema, TheGameAndTheConsoleTakeTheSameValues) {
    RemoteSettingsHandler::DeclareRemoteKeys();
    RemoteConfig& game = RemoteConfig::Instance();
    const std::vector<SettingsJson> candidates = {
        true, false, 0, 1, -1, 50, remote_keys::kMaxRatio, static_cast<std::int64_t>(remote_keys::kMaxRatio) + 1,
        2147483647, static_cast<std::int64_t>(2147483648LL), -2147483648LL, 3.0, 3.5, 1e39, -2.5,
        "ca-app-pub-1", "", nullptr, SettingsJson::array({1}), SettingsJson::object()};
    const SettingsJson base = SeedDocument(ServiceConfig::Defaults());
    int compared = 0;
    for (const auto& key : remote_keys::kKeys) {
        for (const auto& value : candidates) {
            const std::string name(key.name);
            SettingsJson answer = {{name, value}};
            game.Stop();  // no last good value to fall back on
            // An answer whose only key is refused is refused whole: Has() tells either way.
            game.ApplyAnswer(answer.dump(), "schema test");
            const bool gameTakes = game.Has(name);
            SettingsJson doc = base;
            doc["remoteSettings"] = answer;
            const bool consoleTakes = CheckDocument(doc, [](const std::string&) { return true; }).empty();
            EXPECT_EQ(gameTakes, consoleTakes) << name << " = " << value.dump();
            ++compared;
        }
    }
    EXPECT_EQ(compared, 19 * 20);
    // And a key the game does not read is no setting at all for the console.
    SettingsJson doc = base;
    doc["remoteSettings"] = {{"display_banner_adz", true}};
    EXPECT_FALSE(CheckDocument(doc, [](const std::string&) { return true; }).empty());
    game.Stop();
}

}  // namespace
}  // namespace bv::service
