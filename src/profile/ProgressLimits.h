#pragma once
// The ranges a stored progress value may take. The local store's readers and
// the progress snapshot (ProgressSnapshot.h, also checked by the service) use
// these same numbers, so a value the game would refuse on reading is refused
// in a backup too.
#include <cstddef>
#include <cstdint>
#include <limits>

namespace bv::limits {

constexpr std::int32_t kMaxCount = std::numeric_limits<std::int32_t>::max();
// Above this "b" + 1 would not fit a 32-bit level number.
constexpr std::int32_t kMaxLevel = std::numeric_limits<std::int32_t>::max() - 1;
constexpr std::int32_t kSkins = 15;
constexpr std::int32_t kSignInDays = 10;
constexpr std::int32_t kMaxStars = 3;
// Far beyond any volley a level can build up; a count above it is damage.
constexpr std::int32_t kMaxSavedBalls = 1'000'000;
// The longest level saved as text is a few hundred kilobytes.
constexpr std::size_t kMaxSavedBoardBytes = 4u << 20;
// A stored moment, "YYYY-MM-DD HH:MM:SS", with room to spare.
constexpr std::size_t kMaxMomentBytes = 64;
// The launch point lies on the launch line, between the walls (scene data:
// wall inner x 4.95 less the ball radius 0.15; launch line y -5.6, 0.5 of slack).
constexpr float kLaunchMaxX = 4.95f - 0.15f;
constexpr float kLaunchY = -5.6f;
constexpr float kLaunchSlackY = 0.5f;

}  // namespace bv::limits
