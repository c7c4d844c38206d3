#pragma once
// Options for players who need them, stored with the other settings (one
// preferences key each, written at once) and read when the profile loads:
//   colour-blind-safe brick palette: the bricks' colours still follow their
//     number; the eight colours are a set that stays apart for red-green and
//     blue-yellow colour blindness;
//   larger numbers: the bricks' numbers (and the ball count) drawn larger;
//   reduced motion: no screen shake, no flashing, shorter effects.
// A change applies at once: every screen watches changes() and redraws.
#include <string_view>

namespace bv {

class PlayerOptions {
public:
    enum class Option { ColourBlind, LargeNumbers, ReducedMotion };
    static constexpr const char* COLOUR_BLIND = "option_colour_blind";
    static constexpr const char* LARGE_NUMBERS = "option_large_numbers";
    static constexpr const char* REDUCED_MOTION = "option_reduced_motion";
    // How much larger the numbers are drawn with the option on.
    static constexpr float kLargeNumberScale = 1.22f;
    // Effects last this share of their time with reduced motion.
    static constexpr float kShortEffectShare = 0.5f;

    static bool colourBlind() { return colourBlind_; }
    static bool largeNumbers() { return largeNumbers_; }
    static bool reducedMotion() { return reducedMotion_; }
    static bool Get(Option o);
    // Stores the option at once and counts the change.
    static void Set(Option o, bool on);
    // The option's line on the settings panel ("Large numbers: On").
    static std::string_view Name(Option o);

    // Reads every option from the preferences (absent or bad: off).
    static void Load();
    static void ResetToProcessStart();
    // Counts changes since the process started, for screens that redraw.
    static unsigned changes() { return changes_; }

private:
    static inline bool colourBlind_ = false;
    static inline bool largeNumbers_ = false;
    static inline bool reducedMotion_ = false;
    static inline unsigned changes_ = 0;
};

}  // namespace bv
