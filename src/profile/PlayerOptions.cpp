/*
 * Keeps three on/off options in static memory and mirrors each one to its own preferences key as 0
 * or 1. Load fills the memory copies, Get answers from them without touching the store, and Set
 * updates both. Load, Set and ResetToProcessStart each advance one shared counter, which tells a
 * watching screen to redraw.
 */
#include "profile/PlayerOptions.h"

#include "platform/engine/Log.h"
#include "platform/prefs/PlayerPrefs.h"

namespace bv {
namespace {

const char* KeyOf(PlayerOptions::Option o) {
    switch (o) {
        case PlayerOptions::Option::ColourBlind: return PlayerOptions::COLOUR_BLIND;
        case PlayerOptions::Option::LargeNumbers: return PlayerOptions::LARGE_NUMBERS;
        case PlayerOptions::Option::ReducedMotion: return PlayerOptions::REDUCED_MOTION;
    }
    return PlayerOptions::COLOUR_BLIND;
}

// A missing key is off without a word, while a stored 7 is off with a warning; neither case writes
// to the store.
bool ReadFlag(PlayerPrefs& prefs, const char* key) {
    if (!prefs.HasKey(key)) return false;
    const int v = prefs.GetInt(key, 0);
    if (v != 0 && v != 1) {
        Log::Warning("PREFS", std::string("option \"") + key + "\" holds " + std::to_string(v) + ", not 0 or 1; off");
        return false;
    }
    return v == 1;
}

}  // namespace

bool PlayerOptions::Get(Option o) {
    switch (o) {
        case Option::ColourBlind: return colourBlind_;
        case Option::LargeNumbers: return largeNumbers_;
        case Option::ReducedMotion: return reducedMotion_;
    }
    return false;
}

void PlayerOptions::Set(Option o, bool on) {
    switch (o) {
        case Option::ColourBlind: colourBlind_ = on; break;
        case Option::LargeNumbers: largeNumbers_ = on; break;
        case Option::ReducedMotion: reducedMotion_ = on; break;
    }
    PlayerPrefs::Instance().SetInt(KeyOf(o), on ? 1 : 0);
    // Counted even when the option already had this value, so a repeated Set also asks for a
    // redraw.
    ++changes_;
}

std::string_view PlayerOptions::Name(Option o) {
    switch (o) {
        case Option::ColourBlind: return "Colour-blind mode";
        case Option::LargeNumbers: return "Large numbers";
        case Option::ReducedMotion: return "Reduced motion";
    }
    return "";
}

void PlayerOptions::Load() {
    PlayerPrefs& prefs = PlayerPrefs::Instance();
    colourBlind_ = ReadFlag(prefs, COLOUR_BLIND);
    largeNumbers_ = ReadFlag(prefs, LARGE_NUMBERS);
    reducedMotion_ = ReadFlag(prefs, REDUCED_MOTION);
    ++changes_;
}

// Clears memory only: the stored keys stay, and a later Load brings their values back.
void PlayerOptions::ResetToProcessStart() {
    colourBlind_ = largeNumbers_ = reducedMotion_ = false;
    ++changes_;
}

}  // namespace bv
