#pragma once
// The level progress kept in the preferences, read through checked reads so a
// damaged store cannot lock the game or overflow a level number:
//   "b"  highest unlocked level (at least 1),
//   "j"  1 while a saved game may be resumed, else 0,
//   "o"  level of the saved game.
#include <cstdint>
#include <limits>

#include "profile/ProgressLimits.h"

namespace bv::progress {

// Above this "b" + 1 would not fit a 32-bit level number.
constexpr std::int32_t kMaxLevel = limits::kMaxLevel;

// "b"; `absent` when the key does not exist, 1 when it holds a damaged value (logged).
std::int32_t UnlockedLevel(std::int32_t absent = 1);
// The win rule's unlock: when `level` is not below "b", "b" becomes level + 1
// (held at kMaxLevel, with a log line, where that would not fit).
void UnlockAfter(std::int32_t level);
// "j" is 1 (a damaged value counts as no saved game).
bool SavedGameResumable();
// "o"; 0 when absent or damaged.
std::int32_t SavedGameLevel();

}  // namespace bv::progress
