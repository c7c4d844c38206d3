/*
 * Keeps the level progress in the preference store: reads go through range-checked reads, and a
 * win moves the unlocked level forward, never back.
 */
#include "profile/StoredProgress.h"

#include <string>

#include "platform/engine/Log.h"
#include "platform/prefs/CheckedPrefs.h"
#include "platform/prefs/PlayerPrefs.h"

namespace bv::progress {

std::int32_t UnlockedLevel(std::int32_t absent) {
    PlayerPrefs& prefs = PlayerPrefs::Instance();
    if (!prefs.HasKey("b")) return absent;
    return ReadCheckedInt(prefs, "b", 1, 1, kMaxLevel);
}

void UnlockAfter(std::int32_t level) {
    // Winning an easier level again must not lower the unlock: with "b" at 7, winning level 5
    // returns here, while winning level 7 stores 8.
    if (level < UnlockedLevel()) return;
    if (level >= kMaxLevel) {
        Log::Warning("PROGRESS", "level " + std::to_string(level) + " won; the unlocked level stays at " +
                                     std::to_string(kMaxLevel) + ", the highest a level number can go");
        PlayerPrefs::Instance().SetInt("b", kMaxLevel);
        return;
    }
    PlayerPrefs::Instance().SetInt("b", level + 1);
}

bool SavedGameResumable() { return ReadCheckedInt(PlayerPrefs::Instance(), "j", 0, 0, 1) == 1; }

std::int32_t SavedGameLevel() { return ReadCheckedInt(PlayerPrefs::Instance(), "o", 0, 0, kMaxLevel); }

}  // namespace bv::progress
