#pragma once
// A snapshot of what the player owns and has reached, as the cloud backup
// sends it and the service keeps it: the stored values of a fixed set of
// preferences keys, with the moment they last changed.
//
// The same rules are built into the game and the service (this file is the one
// piece of code they share):
//   - which keys a snapshot may hold, their type and range (the local store's
//     limits, profile/ProgressLimits.h, checked with platform/prefs/ValueChecks.h);
//     device-bound keys (device id, advert caps and timers) are not among them;
//   - how two snapshots merge (Merge below; the rule of each key in the table).
//
// The text form is JSON:
//   {"format":1,"changedAt":1767139200,"values":{"b":12,"1":3,"brick_number":300,
//    "have_ball_skin":"1,4,12","m":0.5,...}}
// "changedAt" is the UTC moment (seconds) of the last change the snapshot
// holds; it decides which snapshot is the newer one when two are merged.
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace bv::snapshot {

constexpr int kFormat = 1;
// A snapshot's text may not be longer: far above a long level's saved board,
// far below what would strain the service.
constexpr std::size_t kMaxTextBytes = 1536 * 1024;
// Star keys ("1", "2", ...) a snapshot may hold.
constexpr std::size_t kMaxLevelKeys = 20000;

enum class Kind { Int, Float, Text };

enum class Rule {
    Higher,  // levels reached, stars, endless bests: the higher of the two
    Union,   // owned skins: every skin either side owns
    Newer,   // spendables, the selected skin, sign-in, sound, the saved game: the newer snapshot's
};

using Value = std::variant<std::int32_t, float, std::string>;

struct KeyRule {
    std::string_view key;  // "" for the per-level star keys
    Kind kind;
    double lo = 0, hi = 0;     // numbers
    std::size_t maxBytes = 0;  // texts
    Rule rule;
};

// The rule for `key`, or nothing when a snapshot may not hold it.
std::optional<KeyRule> RuleFor(std::string_view key);
// Every named key (the star keys are the level numbers as decimal text).
const std::vector<KeyRule>& NamedKeys();
// True for "1", "2", ... (no sign, no leading zero, within the level range).
bool IsLevelKey(std::string_view key);

struct Snapshot {
    std::int64_t changedAt = 0;  // UTC seconds; 0: nothing changed yet (a fresh install)
    std::map<std::string, Value, std::less<>> values;

    bool operator==(const Snapshot&) const = default;
};

// Checks one value against its key's rule: nothing when it passes, else the reason.
std::optional<std::string> CheckValue(std::string_view key, const Value& value);

// Reads and checks a snapshot's text: every key known, every value of its
// key's type and range, the owned-skins text well formed, the selected skin
// owned, the text no longer than kMaxTextBytes. On a refusal returns nothing
// and says why in `why` (one line naming the key).
std::optional<Snapshot> Parse(std::string_view text, std::string& why);
// The text form (keys in order; parses back to the same snapshot).
std::string ToText(const Snapshot& snapshot);

// The merge of two snapshots of one player: the rules of the key table, the
// newer being the one with the later changedAt (`b` on a tie). The result's
// changedAt is the later one. The owned skins keep the newer side's order,
// then the other side's extra skins.
Snapshot Merge(const Snapshot& a, const Snapshot& b);

// What a restore screen shows of a backup.
struct Summary {
    std::int32_t level = 1;      // the highest level reached ("b")
    std::int64_t stars = 0;      // stars over every level
    std::int32_t bricks = 0;
    std::vector<std::int32_t> skins;  // owned skins
};
Summary Summarise(const Snapshot& snapshot);

// "1,4,12" -> {1, 4, 12}; nothing when the text is not skin numbers 1..15,
// each once, joined by single commas and holding 1.
std::optional<std::vector<std::int32_t>> ParseSkins(std::string_view text);
std::string JoinSkins(const std::vector<std::int32_t>& skins);

}  // namespace bv::snapshot
