#pragma once
// The win rule, shared by the end of a turn and the board advance. A routine
// applies it, then shows the panel at once or after the interstitial's wait.
namespace bv {

class PlayGameControll;

namespace turn {

enum class WinPanel {
    Now,                // show the end panel at once
    AfterInterstitial,  // an interstitial was asked for: wait 0.3 s, set isShowAd, then show
    Grade,              // level 5: the rating prompt took the panel's place
};

// Unlocks the next level, drops the saved game, marks the level won and picks
// how the end panel follows. The level-5 branch applies only after a turn.
WinPanel ApplyWin(PlayGameControll& c, bool afterTurn);
void ShowWonPanel(PlayGameControll& c);

constexpr float kInterstitialWait = 0.3f;

}  // namespace turn
}  // namespace bv
