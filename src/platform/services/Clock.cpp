/*
 * Gives the game its local time and turns it to and from fixed-width text. One shared state
 * decides each reading: a frozen moment, or the device's local time plus an offset that is zero
 * unless the clock was started elsewhere. Elapsed-time questions parse the stored text, take the
 * current reading and subtract the two, so a frozen or shifted clock affects them as well. Text
 * that fails to parse yields a huge elapsed value instead of an error.
 */
#include "platform/services/Clock.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <ctime>

#include "platform/engine/Log.h"

namespace bv {
namespace {

constexpr std::string_view kTag = "DEVICE";
constexpr std::size_t kMomentLength = 19;  // "YYYY-MM-DD HH:MM:SS"

struct ClockState {
    bool fixed = false;
    Clock::LocalTime moment{};
    // Added to the wall clock while not fixed (a clock started at a chosen moment).
    std::chrono::seconds offset{0};
};

// Built on the first call, so the order in which source files initialise their statics does not
// matter.
ClockState& State() {
    static ClockState state;
    return state;
}

Clock::LocalTime WallClockNow() {
    using namespace std::chrono;
    const std::time_t now = system_clock::to_time_t(system_clock::now());
    std::tm parts{};
    localtime_r(&now, &parts);
    // tm counts years from 1900 and months from 0, so 126 and 11 become December 2026.
    const local_days day{year{parts.tm_year + 1900} / (parts.tm_mon + 1) / parts.tm_mday};
    return day + hours{parts.tm_hour} + minutes{parts.tm_min} + seconds{parts.tm_sec};
}

// Reads `count` decimal digits at `at`; -1 if any is not a digit.
int Digits(std::string_view text, std::size_t at, std::size_t count) {
    // Does no bounds check: Parse must confirm the text's length first.
    int value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

}  // namespace

Clock::LocalTime Clock::Now() { return State().fixed ? State().moment : WallClockNow() + State().offset; }

void Clock::SetFixed(LocalTime moment) {
    State().fixed = true;
    State().moment = moment;
}

void Clock::Advance(std::chrono::seconds step) {
    // Freezes with the offset included, so a clock begun by StartAt moves on from its shifted
    // reading, not from the device's time.
    if (!State().fixed) SetFixed(WallClockNow() + State().offset);
    State().moment += step;
}

void Clock::StartAt(LocalTime moment) {
    State().fixed = false;
    // With the wall clock at 10:00 and a moment of 12:00 the offset is two hours; at 10:05 Now()
    // gives 12:05.
    State().offset = moment - WallClockNow();
}

void Clock::UseRealTime() {
    State().fixed = false;
    State().offset = std::chrono::seconds{0};
}
bool Clock::IsFixed() { return State().fixed; }

namespace {

std::string_view FormatInto(Clock::LocalTime moment, std::array<char, Clock::kTextRoom>& text) {
    using namespace std::chrono;
    // floor rounds down even before 1970, keeping the time of day non-negative: one second before
    // the epoch is 23:59:59 of the previous day.
    const auto day = floor<days>(moment);
    const year_month_day date{day};
    const hh_mm_ss time{moment - day};
    const int n = std::snprintf(text.data(), text.size(), "%04d-%02u-%02u %02d:%02d:%02d", static_cast<int>(date.year()),
                                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                                static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                                static_cast<int>(time.seconds().count()));
    // snprintf returns the length it wanted, or a negative number on error; the clamp keeps the
    // view inside the buffer. The view is valid only while the caller's array lives.
    return {text.data(), static_cast<std::size_t>(std::clamp(n, 0, static_cast<int>(text.size()) - 1))};
}

}  // namespace

std::string Clock::Format(LocalTime moment) {
    std::array<char, kTextRoom> text{};
    return std::string(FormatInto(moment, text));
}

std::optional<Clock::LocalTime> Clock::Parse(std::string_view text) {
    using namespace std::chrono;
    // The length test comes first, since the indexing after it relies on 19 characters.
    if (text.size() != kMomentLength || text[4] != '-' || text[7] != '-' || text[10] != ' ' ||
        text[13] != ':' || text[16] != ':') {
        return std::nullopt;
    }
    const int y = Digits(text, 0, 4), mo = Digits(text, 5, 2), d = Digits(text, 8, 2);
    const int h = Digits(text, 11, 2), mi = Digits(text, 14, 2), s = Digits(text, 17, 2);
    if (y < 0 || mo < 0 || d < 0 || h < 0 || mi < 0 || s < 0) return std::nullopt;
    const year_month_day date{year{y}, month{static_cast<unsigned>(mo)}, day{static_cast<unsigned>(d)}};
    // Digits alone let 2026-02-30 through; ok() rejects it before the conversion to days.
    if (!date.ok() || h > 23 || mi > 59 || s > 59) return std::nullopt;
    return local_days{date} + hours{h} + minutes{mi} + seconds{s};
}

std::string Clock::NowText() { return Format(Now()); }

std::string_view Clock::NowTextInto(std::array<char, kTextRoom>& out) { return FormatInto(Now(), out); }

std::int64_t Clock::WholeDaysBetween(LocalTime from, LocalTime to) {
    // duration_cast truncates toward zero, which is the rule for whole days.
    return std::chrono::duration_cast<std::chrono::days>(to - from).count();
}

std::int64_t Clock::WholeHoursBetween(LocalTime from, LocalTime to) {
    // Truncates as for days: 90 minutes give 1, and minus 90 give -1.
    return std::chrono::duration_cast<std::chrono::hours>(to - from).count();
}

std::int64_t Clock::WholeDaysSince(std::string_view storedMoment) {
    if (auto moment = Parse(storedMoment)) return WholeDaysBetween(*moment, Now());
    Log::Warning(kTag, "unreadable stored moment \"" + std::string(storedMoment) + "\"; treating it as long ago");
    return kUnreadableElapsedDays;
}

std::int64_t Clock::WholeHoursSince(std::string_view storedMoment) {
    if (auto moment = Parse(storedMoment)) return WholeHoursBetween(*moment, Now());
    Log::Warning(kTag, "unreadable stored moment \"" + std::string(storedMoment) + "\"; treating it as long ago");
    return kUnreadableElapsedHours;
}

}  // namespace bv
