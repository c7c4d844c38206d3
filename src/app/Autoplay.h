#pragma once
// The playtest bot behind --autoplay: it aims at the lowest brick with a little
// jitter, fires whenever aiming is allowed, takes or declines the continue at
// random, and at the end panel either stops the run or presses on (next level
// after a win, replay after a loss).
namespace bv {

struct AutoplayStats {
    int volleysFired = 0;
    int volleysEnded = 0;
    int longestVolleyFrames = 0;
    int volleysTooLong = 0;  // volleys that did not end within the bound
    int levelsWon = 0;
    int levelsLost = 0;
    int continuesTaken = 0;
    int continuesDeclined = 0;
};

// Creates the bot object (it survives scene changes). With keepPlaying false
// the run ends when the first level ends; otherwise the bot plays level after
// level until the run's frame budget is spent.
void StartAutoplay(bool keepPlaying);
const AutoplayStats& GetAutoplayStats();
void ResetAutoplayStats();

}  // namespace bv
