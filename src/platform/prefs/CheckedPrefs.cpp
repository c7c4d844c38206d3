#include "platform/prefs/CheckedPrefs.h"

#include <cmath>
#include <optional>

#include "platform/engine/Log.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/prefs/ValueChecks.h"
#include "platform/services/Clock.h"

namespace bv {
namespace {

constexpr std::string_view kTag = "PREFS";

const char* Kind(PrefType type) {
    switch (type) {
        case PrefType::Int: return "an int";
        case PrefType::Float: return "a float";
        case PrefType::String: return "a text";
    }
    return "a value";
}

// One line per key and problem, however often the key is read.
void Report(const PlayerPrefs& prefs, std::string_view key, const std::string& problem) {
    // The problem text is part of the note, so an out-of-range 12 that later becomes 15 is logged
    // again, while a second read of 12 is not.
    if (prefs.NoteOnce(std::string(key) + "\n" + problem)) Log::Warning(kTag, "'" + std::string(key) + "' " + problem);
}

// False (with the log line) when the key holds another type; a missing or
// malformed key (the store logs that one itself) is not reported again.
bool HasType(const PlayerPrefs& prefs, std::string_view key, PrefType wanted) {
    const std::optional<PrefType> type = prefs.TypeOf(key);
    if (!type) return false;
    if (*type == wanted) return true;
    Report(prefs, key, std::string("holds ") + Kind(*type) + ", not " + Kind(wanted) + "; using the default");
    return false;
}

}  // namespace

std::int32_t ReadCheckedInt(const PlayerPrefs& prefs, std::string_view key, std::int32_t fallback,
                            std::int32_t lo, std::int32_t hi) {
    if (!HasType(prefs, key, PrefType::Int)) return fallback;
    const std::int32_t value = prefs.GetInt(key, fallback);
    const auto problem = checks::IntInRange(value, lo, hi);
    if (!problem) return value;
    Report(prefs, key, *problem + "; using " + std::to_string(fallback));
    return fallback;
}

float ReadCheckedFloat(const PlayerPrefs& prefs, std::string_view key, float fallback, float lo, float hi) {
    if (!HasType(prefs, key, PrefType::Float)) return fallback;
    const float value = prefs.GetFloat(key, std::nanf(""));
    if (std::isnan(value)) return fallback;  // not a float at all: the store said so
    const auto problem = checks::FloatInRange(value, lo, hi);
    if (!problem) return value;
    Report(prefs, key, *problem + "; using " + std::to_string(fallback));
    return fallback;
}

std::string ReadCheckedText(const PlayerPrefs& prefs, std::string_view key, std::string_view fallback,
                            std::size_t maxBytes) {
    if (!HasType(prefs, key, PrefType::String)) return std::string(fallback);
    std::string value = prefs.GetString(key, fallback);
    const auto problem = checks::TextWithin(value.size(), maxBytes);
    if (!problem) return value;
    Report(prefs, key, *problem + "; using the default");
    return std::string(fallback);
}

std::string ReadStoredMoment(PlayerPrefs& prefs, std::string_view key) {
    // A moment is 19 bytes; longer text is damage, and the clock treats it as long ago.
    std::string text = ReadCheckedText(prefs, key, "", 64);
    const std::optional<Clock::LocalTime> moment = Clock::Parse(text);
    if (!moment || *moment <= Clock::Now()) return text;
    std::string now = Clock::NowText();
    Log::Warning(kTag, "'" + std::string(key) + "' holds " + text + ", in the future (the clock went back); stored as " +
                           now + " instead");
    prefs.SetString(key, now);
    return now;
}

}  // namespace bv
