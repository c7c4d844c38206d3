#pragma once
// The hand-over from the turn cycle to the end-of-level and continue panels.
//
// The turn code never talks to the panels' classes: it says what happened
// (won, lost, continue offered) and asks for a panel to open. The panels
// register hooks here when they wake; until they do, the defaults activate the
// panel objects the controller holds and only record the outcome, so tests and
// the autoplay bot can read it without any panel built.
//
// Main thread only, like everything else of the game.
#include <functional>

namespace bv {

class GameObject;

class EndPanels {
public:
    EndPanels() = delete;

    enum class Outcome { Playing, Won, Lost, ContinueOffered };

    // What the panels do; any hook left empty falls back to the default.
    struct Hooks {
        // Opens the end panel in the cleared (true) or lost (false) form.
        std::function<void(bool win)> showEndgame;
        // Opens the out-of-moves panel with its countdown.
        std::function<void()> showContinue;
        // Records the best stars of the level and sends the win events, showing
        // nothing (a board found cleared at pause or quit).
        std::function<void(bool win)> setEndGame;
        // Bricks of the offer on the end panel, paid by the tag-7 video reward.
        std::function<int()> rewardScore;
    };
    // Replaces every hook; the caller keeps whatever its functions capture alive
    // until ClearHooks (a panel clears them when it is destroyed).
    static void SetHooks(Hooks hooks);
    static void ClearHooks();

    // Opens the end panel in the given form. `panel` is the object the default
    // activates; null means the live controller's `panelEndgame`.
    static void ShowEndgame(bool win, GameObject* panel = nullptr);
    // Offers the continue. `panel` as above, with the controller's `panelContinue`.
    static void ShowContinue(GameObject* panel = nullptr);
    // See Hooks::setEndGame. The outcome becomes Won or Lost.
    static void SetEndGame(bool win);
    static int RewardScore();

    // The form the end panel opens in (the end panel's `win`); set by every
    // opener, before the panel opens. The outcome becomes Won or Lost.
    static void SetWin(bool win);
    static bool win() { return win_; }
    static Outcome outcome() { return outcome_; }
    // "playing", "won", "lost" or "continue".
    static const char* OutcomeName();
    // Times the end panel / the continue offer were asked for since Reset.
    static int endgameShows() { return endgameShows_; }
    static int continueShows() { return continueShows_; }

    // A level starts, or play resumes after a continue: nothing is shown.
    // Leaves the hooks alone.
    static void Reset();

private:
    static inline Hooks hooks_;
    static inline bool win_ = false;
    static inline Outcome outcome_ = Outcome::Playing;
    static inline int endgameShows_ = 0;
    static inline int continueShows_ = 0;
};

}  // namespace bv
