/*
 * Turns a backup's JSON text into a map of typed, checked values and back, merges two such maps
 * and sums one up for display. A single key table drives the checks and the merge: Parse,
 * CheckValue and Merge find a key's rule through RuleFor, which gives all level-number keys one
 * shared rule. Parse stops at the first fault and explains it in words. Merge and Summarise do not
 * check again: they expect each value to have its rule's type, as Parse leaves it, because
 * std::get throws on a mismatch.
 */
#include "profile/ProgressSnapshot.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>

#include "platform/prefs/ValueChecks.h"
#include "profile/ProgressLimits.h"

namespace bv::snapshot {
namespace {

using Json = nlohmann::json;
using namespace bv::limits;

// A double holds every 32-bit integer exactly, so integer and float ranges can share the lo and hi
// fields without rounding.
constexpr double kMaxInt = kMaxCount;

// Every key a snapshot may hold besides the star keys, with the range the
// local store's reader accepts and how it merges.
const std::vector<KeyRule> kNamedKeys = {
    {"b", Kind::Int, 1, kMaxLevel, 0, Rule::Higher},
    {"brick_number", Kind::Int, 0, kMaxInt, 0, Rule::Newer},
    {"rocket_num", Kind::Int, 0, kMaxInt, 0, Rule::Newer},
    {"temp_add_ball_num", Kind::Int, 0, kMaxInt, 0, Rule::Newer},
    {"destory_one", Kind::Int, 0, kMaxInt, 0, Rule::Newer},
    {"move_up_one", Kind::Int, 0, kMaxInt, 0, Rule::Newer},
    {"destory_two", Kind::Int, 0, kMaxInt, 0, Rule::Newer},
    {"ball_skin", Kind::Int, 1, kSkins, 0, Rule::Newer},
    {"have_ball_skin", Kind::Text, 0, 0, 64, Rule::Union},
    {"sign_days", Kind::Int, 0, kSignInDays, 0, Rule::Newer},
    {"LastSignTime", Kind::Text, 0, 0, kMaxMomentBytes, Rule::Newer},
    {"LastSignWatchVideoTime", Kind::Text, 0, 0, kMaxMomentBytes, Rule::Newer},
    {"endless_best_score", Kind::Int, 0, kMaxInt, 0, Rule::Higher},
    {"endless_best_turn", Kind::Int, 0, kMaxInt, 0, Rule::Higher},
    // The saved game of a level in progress: all of it from one side (Newer
    // for every key keeps the board, the level and the counts together).
    {"j", Kind::Int, 0, 1, 0, Rule::Newer},
    {"o", Kind::Int, 0, kMaxLevel, 0, Rule::Newer},
    {"d", Kind::Int, 0, kMaxInt, 0, Rule::Newer},
    {"e", Kind::Int, 1, kMaxLevel, 0, Rule::Newer},
    {"f", Kind::Int, 1, kMaxSavedBalls, 0, Rule::Newer},
    {"g", Kind::Int, 0, kMaxInt, 0, Rule::Newer},
    {"m", Kind::Float, -kLaunchMaxX, kLaunchMaxX, 0, Rule::Newer},
    {"n", Kind::Float, kLaunchY - kLaunchSlackY, kLaunchY + kLaunchSlackY, 0, Rule::Newer},
    {"h", Kind::Text, 0, 0, kMaxSavedBoardBytes, Rule::Newer},
    {"i", Kind::Text, 0, 0, kMaxSavedBoardBytes, Rule::Newer},
};

// With Higher, a merge cannot lower a level's stars: 2 on the newer side and 3 on the older give
// 3.
const KeyRule kStarRule = {"", Kind::Int, 0, kMaxStars, 0, Rule::Higher};

const char* KindName(Kind kind) {
    switch (kind) {
        case Kind::Int: return "an integer";
        case Kind::Float: return "a number";
        case Kind::Text: return "a text";
    }
    return "a value";
}

// Dashes stand at positions 4 and 7, the space at 10, colons at 13 and 16, and the other fourteen
// places take digits. Only this layout is tested, not whether the digits name a real date.
bool IsMoment(std::string_view text) {
    // "YYYY-MM-DD HH:MM:SS", the only layout the game writes.
    if (text.size() != 19) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool ok = i == 4 || i == 7 ? c == '-' : i == 10 ? c == ' ' : i == 13 || i == 16 ? c == ':'
                                                                                               : c >= '0' && c <= '9';
        if (!ok) return false;
    }
    return true;
}

// Converts by the rule's kind, not by what the JSON happens to hold. An Int key refuses 3.0, which
// the library parses as a floating-point number, while a Float key accepts a plain 0. Ranges
// narrower than the type itself are left to CheckValue.
std::optional<Value> ValueOf(const Json& j, Kind kind) {
    switch (kind) {
        case Kind::Int:
            if (j.is_number_integer()) {
                // The library keeps unsigned and signed integers apart, and reading a huge
                // unsigned one as int64 could turn it negative. As a double it may lose low digits
                // but stays far outside the 32-bit range tested next, while values inside that
                // range are exact.
                const auto v = j.is_number_unsigned() ? static_cast<double>(j.get<std::uint64_t>())
                                                      : static_cast<double>(j.get<std::int64_t>());
                if (v < -2147483648.0 || v > 2147483647.0) return std::nullopt;
                return Value(static_cast<std::int32_t>(v));
            }
            return std::nullopt;
        case Kind::Float:
            if (j.is_number()) {
                const double v = j.get<double>();
                // The bound lies a little under the largest float, about 3.4e38, so the narrowing
                // cast below cannot overflow.
                if (!std::isfinite(v) || std::abs(v) > 3.0e38) return std::nullopt;
                return Value(static_cast<float>(v));
            }
            return std::nullopt;
        case Kind::Text:
            if (j.is_string()) return Value(j.get<std::string>());
            return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace

const std::vector<KeyRule>& NamedKeys() { return kNamedKeys; }

// Ten digits at most keep the sum within 64 bits before it is compared: "2147483646" is the last
// level accepted and "2147483647" is refused. Barring a leading zero gives each level one
// spelling, so "7" and "07" cannot both hold stars for it.
bool IsLevelKey(std::string_view key) {
    if (key.empty() || key.size() > 10 || key[0] == '0') return false;
    std::int64_t n = 0;
    for (char c : key) {
        if (c < '0' || c > '9') return false;
        n = n * 10 + (c - '0');
    }
    return n >= 1 && n <= kMaxLevel;
}

// The named keys all begin with a letter, so none can also be a level key. A new name made of
// digits would be found here first and hide that level's stars.
std::optional<KeyRule> RuleFor(std::string_view key) {
    for (const KeyRule& r : kNamedKeys)
        if (r.key == key) return r;
    if (IsLevelKey(key)) return kStarRule;
    return std::nullopt;
}

std::optional<std::vector<std::int32_t>> ParseSkins(std::string_view text) {
    std::vector<std::int32_t> skins;
    bool owned[kSkins + 1] = {};
    std::size_t start = 0;
    // The loop also runs when start equals the text's length, so an empty last piece is seen and
    // refused. "1,4" ends with start at 4, past its length of 3; "1," comes back with start at 2,
    // finds nothing there and fails.
    while (start <= text.size()) {
        std::size_t end = text.find(',', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view piece = text.substr(start, end - start);
        std::int32_t n = 0;
        const auto [p, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), n);
        // The range test must stand before owned[n], which has room for indexes up to kSkins only.
        // Comparing p with the piece's end refuses trailing characters, as in "4x".
        if (piece.empty() || ec != std::errc() || p != piece.data() + piece.size() || n < 1 || n > kSkins || owned[n])
            return std::nullopt;
        owned[n] = true;
        skins.push_back(n);
        start = end + 1;
    }
    // Skin 1 may stand anywhere in the list: "4,1" passes and "4,12" does not.
    if (!owned[1]) return std::nullopt;
    return skins;
}

std::string JoinSkins(const std::vector<std::int32_t>& skins) {
    std::string text;
    for (std::int32_t s : skins) text += (text.empty() ? "" : ",") + std::to_string(s);
    return text;
}

// Each reason is the tail of a sentence without its subject; Parse puts the quoted key in front,
// giving "'b' is not an integer".
std::optional<std::string> CheckValue(std::string_view key, const Value& value) {
    const auto rule = RuleFor(key);
    if (!rule) return std::string("is not a key a backup holds");
    // These numbers are the positions of the alternatives in Value, so reordering that variant
    // means changing them too. The comparison must come before the std::get calls below, which
    // throw on another type.
    const std::size_t wanted = rule->kind == Kind::Int ? 0 : rule->kind == Kind::Float ? 1 : 2;
    if (value.index() != wanted) return std::string("is not ") + KindName(rule->kind);
    switch (rule->kind) {
        case Kind::Int:
            return checks::IntInRange(std::get<std::int32_t>(value), static_cast<std::int64_t>(rule->lo),
                                      static_cast<std::int64_t>(rule->hi));
        case Kind::Float: return checks::FloatInRange(std::get<float>(value), rule->lo, rule->hi);
        case Kind::Text: {
            const std::string& text = std::get<std::string>(value);
            // Length is checked before content, so an overlong text is never scanned. The longest
            // valid skin list, all 15 numbers with 14 commas, takes 35 bytes of the 64 allowed.
            if (auto problem = checks::TextWithin(text.size(), rule->maxBytes)) return problem;
            if (rule->rule == Rule::Union && !ParseSkins(text))
                return std::string("is not skin numbers 1..15, each once, joined by commas, with skin 1");
            if ((key == "LastSignTime" || key == "LastSignWatchVideoTime") && !IsMoment(text))
                return std::string("is not a moment \"YYYY-MM-DD HH:MM:SS\"");
            return std::nullopt;
        }
    }
    return std::nullopt;
}

std::optional<Snapshot> Parse(std::string_view text, std::string& why) {
    // Measured before parsing, so an oversized text costs no parsing work.
    if (text.size() > kMaxTextBytes) {
        why = "the snapshot is " + std::to_string(text.size()) + " bytes, over the " + std::to_string(kMaxTextBytes) +
              "-byte limit";
        return std::nullopt;
    }
    // With exceptions off, broken JSON yields a discarded value. That is not an object either, so
    // the next test catches both cases with one message.
    const Json j = Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
    if (!j.is_object()) return why = "the snapshot is not a JSON object", std::nullopt;
    // contains must come first in these tests: on a const object, operator[] with a missing key is
    // undefined behaviour. The type test in turn keeps get from throwing on a text.
    if (!j.contains("format") || !j["format"].is_number_integer() || j["format"].get<std::int64_t>() != kFormat)
        return why = "the snapshot's 'format' is not " + std::to_string(kFormat), std::nullopt;
    if (!j.contains("changedAt") || !j["changedAt"].is_number_integer() || j["changedAt"].get<std::int64_t>() < 0 ||
        j["changedAt"].get<std::int64_t>() > 253402300799)  // 9999-12-31
        return why = "the snapshot's 'changedAt' is not a moment in seconds", std::nullopt;
    if (!j.contains("values") || !j["values"].is_object())
        return why = "the snapshot has no 'values' object", std::nullopt;
    for (const auto& [key, _] : j.items())
        if (key != "format" && key != "changedAt" && key != "values")
            return why = "the snapshot has an unknown field '" + key.substr(0, 40) + "'", std::nullopt;

    Snapshot s;
    s.changedAt = j["changedAt"].get<std::int64_t>();
    std::size_t levels = 0;
    // Each entry passes four gates in order: known key, star-key count, JSON type, then range or
    // format. The type gate has to precede CheckValue, which needs a typed Value.
    for (const auto& [key, item] : j["values"].items()) {
        const auto rule = RuleFor(key);
        if (!rule) return why = "'" + key.substr(0, 40) + "' is not a key a backup holds", std::nullopt;
        // Only star entries are counted; exactly kMaxLevelKeys of them pass and the next one
        // refuses the whole snapshot.
        if (rule->key.empty() && ++levels > kMaxLevelKeys)
            return why = "the snapshot holds stars of more than " + std::to_string(kMaxLevelKeys) + " levels",
                   std::nullopt;
        const auto value = ValueOf(item, rule->kind);
        if (!value) return why = "'" + key + "' is not " + KindName(rule->kind), std::nullopt;
        if (auto problem = CheckValue(key, *value)) return why = "'" + key + "' " + *problem, std::nullopt;
        s.values.emplace(key, *value);
    }
    // The selected skin must be one the player owns (the shop only selects owned ones).
    const auto skin = s.values.find("ball_skin");
    // Without a "have_ball_skin" entry only skin 1 counts as owned, so "ball_skin" 4 alone is
    // refused. This waits until the loop is done because it needs both entries, and by then the
    // list has passed ParseSkins, so skins holds a value.
    if (skin != s.values.end()) {
        const auto owned = s.values.find("have_ball_skin");
        const auto skins = owned != s.values.end() ? ParseSkins(std::get<std::string>(owned->second))
                                                   : std::optional<std::vector<std::int32_t>>(std::vector<std::int32_t>{1});
        if (std::find(skins->begin(), skins->end(), std::get<std::int32_t>(skin->second)) == skins->end())
            return why = "'ball_skin' " + std::to_string(std::get<std::int32_t>(skin->second)) +
                         " is not an owned skin", std::nullopt;
    }
    return s;
}

std::string ToText(const Snapshot& s) {
    Json values = Json::object();
    for (const auto& [key, value] : s.values) {
        if (const auto* i = std::get_if<std::int32_t>(&value)) values[key] = *i;
        else if (const auto* f = std::get_if<float>(&value)) values[key] = *f;
        else values[key] = std::get<std::string>(value);
    }
    const Json j = {{"format", kFormat}, {"changedAt", s.changedAt}, {"values", values}};
    // The -1 keeps the text on one line, and the replace handler puts a substitute character for
    // invalid UTF-8 where dump would otherwise throw.
    return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Each key is settled by its own rule, so the result can mix both sides. If the newer holds "b" 12
// and "brick_number" 50, and the older 15 and 300, the merge has level 15 and 50 bricks.
Snapshot Merge(const Snapshot& a, const Snapshot& b) {
    const Snapshot& newer = a.changedAt > b.changedAt ? a : b;
    const Snapshot& older = &newer == &a ? b : a;
    Snapshot out;
    out.changedAt = newer.changedAt;
    // Visits every key of either side once: all of the newer side's, then those found only in the
    // older. No key comes twice, so the emplace calls below never meet an entry already there.
    auto each = [&](auto&& visit) {
        for (const auto& [key, _] : newer.values) visit(key);
        for (const auto& [key, _] : older.values)
            if (!newer.values.count(key)) visit(key);
    };
    each([&](const std::string& key) {
        const auto rule = RuleFor(key);
        // A key without a rule is left out of the result.
        if (!rule) return;
        const auto n = newer.values.find(key);
        const auto o = older.values.find(key);
        const bool inNewer = n != newer.values.end(), inOlder = o != older.values.end();
        switch (rule->rule) {
            case Rule::Newer:
                // An absent key in the newer snapshot is its default there: it stays absent.
                if (inNewer) out.values.emplace(key, n->second);
                break;
            case Rule::Higher:
                if (inNewer && inOlder) {
                    // The newer value's type decides how both are read, so the two sides must hold
                    // the same type for a key.
                    const bool isInt = std::holds_alternative<std::int32_t>(n->second);
                    const bool newerHigher = isInt ? std::get<std::int32_t>(n->second) >= std::get<std::int32_t>(o->second)
                                                   : std::get<float>(n->second) >= std::get<float>(o->second);
                    out.values.emplace(key, newerHigher ? n->second : o->second);
                } else {
                    // A visited key is on at least one side, so when it is missing from the newer
                    // the older iterator is valid.
                    out.values.emplace(key, inNewer ? n->second : o->second);
                }
                break;
            case Rule::Union: {
                // Starting from skin 1 and adding the newer side first, "1,4" merged with an older
                // "1,12,4" gives "1,4,12". A malformed list adds nothing, so the result still
                // holds skin 1.
                std::vector<std::int32_t> skins{1};
                for (const auto* side : {&n, &o}) {
                    const bool present = side == &n ? inNewer : inOlder;
                    if (!present) continue;
                    for (std::int32_t s : ParseSkins(std::get<std::string>((*side)->second)).value_or(std::vector<std::int32_t>{}))
                        if (std::find(skins.begin(), skins.end(), s) == skins.end()) skins.push_back(s);
                }
                out.values.emplace(key, JoinSkins(skins));
                break;
            }
        }
    });
    // The newer side's selected skin is owned on that side, so the union holds it.
    return out;
}

// Absent keys leave the Summary defaults, level 1 and no bricks. Entries "1" with 3, "2" with 2
// and "b" with 12 give 5 stars and level 12.
Summary Summarise(const Snapshot& s) {
    Summary out;
    for (const auto& [key, value] : s.values) {
        if (IsLevelKey(key)) out.stars += std::get<std::int32_t>(value);
        else if (key == "b") out.level = std::get<std::int32_t>(value);
        else if (key == "brick_number") out.bricks = std::get<std::int32_t>(value);
    }
    // A missing list and an unreadable one both show skin 1 alone.
    const auto owned = s.values.find("have_ball_skin");
    out.skins = owned == s.values.end() ? std::vector<std::int32_t>{1}
                                        : ParseSkins(std::get<std::string>(owned->second)).value_or(std::vector<std::int32_t>{1});
    return out;
}

}  // namespace bv::snapshot
