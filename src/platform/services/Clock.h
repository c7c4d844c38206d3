#pragma once
// The local date and time as the game reads it: the device's wall clock by default,
// or a fixed moment that tests set and move forward.
//
// Moments are local wall-clock readings (std::chrono::local_seconds), not instants:
// the game stores "when the last reward was claimed" as the local date and time and
// measures elapsed time between two such readings. Working on readings keeps the
// arithmetic free of time-zone look-ups and makes tests independent of TZ.
//
// Stored-moment text: "YYYY-MM-DD HH:MM:SS", 24-hour clock, zero-padded, exactly 19
// characters, no time zone (e.g. "2026-12-23 18:04:05"). Locale-free, sorts as text.
//
// Single-threaded, like the rest of the game.
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace bv {

class Clock {
public:
    using LocalTime = std::chrono::local_seconds;

    // Whole days reported for a stored moment that cannot be read back: so long ago
    // that every waiting period counts as over, and no timer can hang on bad text.
    static constexpr std::int64_t kUnreadableElapsedDays = 1'000'000;
    static constexpr std::int64_t kUnreadableElapsedHours = kUnreadableElapsedDays * 24;

    // The current local reading: the fixed moment when one is set, else the wall clock.
    static LocalTime Now();

    // Freezes the clock at `moment` (tests, replays).
    static void SetFixed(LocalTime moment);
    // Moves a fixed clock forward (or back, for a negative step). On the real clock
    // it first freezes at the current reading, then moves.
    static void Advance(std::chrono::seconds step);
    // Sets the clock to `moment` and lets it run on with the wall clock from there
    // (the --now flag): a later reading is `moment` plus the real time elapsed.
    static void StartAt(LocalTime moment);
    // Back to the device's wall clock.
    static void UseRealTime();
    static bool IsFixed();

    // The stored-moment text of `moment`, and its reverse. Parse refuses anything but
    // the exact layout above or an impossible date (31 April, hour 24); it logs
    // nothing, so callers that treat bad text decide what to say.
    static std::string Format(LocalTime moment);
    static std::optional<LocalTime> Parse(std::string_view text);
    // Format(Now()).
    static std::string NowText();
    // The same text into `out` (no heap), for writers on the frame's path.
    static constexpr std::size_t kTextRoom = 32;
    static std::string_view NowTextInto(std::array<char, kTextRoom>& out);

    // Complete 24-hour periods / complete hours from `from` to `to`, truncated toward
    // zero (47 h 59 min is 1 day; a moment in the future gives zero or less).
    static std::int64_t WholeDaysBetween(LocalTime from, LocalTime to);
    static std::int64_t WholeHoursBetween(LocalTime from, LocalTime to);

    // The same, from a stored moment to Now(). Text that cannot be parsed is logged
    // (with the text) and reported as kUnreadableElapsedDays / ...Hours.
    static std::int64_t WholeDaysSince(std::string_view storedMoment);
    static std::int64_t WholeHoursSince(std::string_view storedMoment);
};

}  // namespace bv
