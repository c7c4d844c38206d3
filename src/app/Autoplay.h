#pragma once
// The playtest bot behind --autoplay. Each turn it reads the board, scores a
// fan of launch angles with a cheap prediction of the volley (AimPredictor)
// and fires the best one; when a brick is one advance from ending the level
// it spends a skill it owns first (more than one when even the best volley
// would leave that brick standing). It always
// takes the continue when one is offered, and recalls a volley that is
// still in the air after a minute. At the end panel it either stops
// the run or presses on (next level after a win, replay after a loss). It uses
// no random numbers of its own, so a seed replays the same game.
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
    int skillsUsed = 0;
    int volleysRecalled = 0;  // recalled after a minute in the air
    int endlessRuns = 0;      // endless runs seen to their end
    // Fewest grid rows seen between the lowest brick and the losing line when
    // aiming (0: a brick was one advance from ending the level); -1 before any aim.
    int closestRows = -1;
    // Turns aimed with a brick one advance from ending the level: how long
    // the level kept the bot at the brink.
    int brinkTurns = 0;
};

// Creates the bot object (it survives scene changes). With keepPlaying false
// the run ends when the first level ends; otherwise the bot plays level after
// level until the run's frame budget is spent.
// endPanelFrames: a bot that stops with its level leaves the end panel up
// this many frames first (a picture of the last frame then shows the result).
void StartAutoplay(bool keepPlaying, int endPanelFrames = 0);
const AutoplayStats& GetAutoplayStats();
void ResetAutoplayStats();

// The bot's own thinking, apart from the game it plays (a player's game does
// none of it), for benchmarks: true while the bot's frame hook runs, and the
// CPU time of the game's thread spent there since ResetAutoplayStats while
// timing was on (SetAutoplayTiming; off by default: reading a thread's CPU
// clock is a system call, two a frame).
bool AutoplayThinking();
double AutoplayThinkingSeconds();
void SetAutoplayTiming(bool on);

}  // namespace bv
