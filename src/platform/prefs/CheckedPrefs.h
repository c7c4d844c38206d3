#pragma once
// Reads of stored values that the game must not trust blindly: the store may
// have been edited by hand, damaged, or written by another build. Each read
// checks the stored type, that a number is finite and inside its range, and a
// text's length; a bad value gives one log line naming the key and what was
// wrong, and the caller's fallback. A missing key is not an error: it gives
// the fallback silently.
//
// Nothing is written back: the next write of the key replaces the bad value.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace bv {

class PlayerPrefs;

// The integer under `key` when it is stored as an int within lo..hi.
std::int32_t ReadCheckedInt(const PlayerPrefs& prefs, std::string_view key, std::int32_t fallback, std::int32_t lo,
                            std::int32_t hi);
// The float under `key` when it is stored as a float, finite, within lo..hi.
float ReadCheckedFloat(const PlayerPrefs& prefs, std::string_view key, float fallback, float lo, float hi);
// The text under `key` when it is stored as text of at most maxBytes bytes.
std::string ReadCheckedText(const PlayerPrefs& prefs, std::string_view key, std::string_view fallback,
                            std::size_t maxBytes);

// The stored moment under `key` that a waiting rule measures from (a claim, a
// capped count). A readable moment in the future (the clock was set back, or a
// hand-edited year 9999) would keep the rule shut until then: it is replaced by
// now, stored and logged, so the player waits at most the rule's own period and
// moving the clock earns nothing. The replacement is stored, so it logs once.
// Other text is returned as it is (the clock counts unreadable text as long ago).
std::string ReadStoredMoment(PlayerPrefs& prefs, std::string_view key);

}  // namespace bv
