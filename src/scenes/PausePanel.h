#pragma once
// The play screen's pause menu: fills the pause panel's box (sound, tutorial,
// restart, home, continue), builds the tutorial and the two confirmations
// beside it on the panel canvas (hidden), and the back-key object.
//
// Button names, for scripts: "ButSound", "ButHowtoPlay", "ButRetry",
// "ButtonMenu", "ButContinue"; tutorial "ButPrevious", "ButNext", "ButClose";
// restart confirmation "RetryYes", "RetryNo"; leave confirmation "MenuYes",
// "MenuNo". Panels: "panelHowtoPlay", "panelBackToRetry", "panelBackToMenu";
// the back key lives on "BackDeviceGame".
namespace bv {

class PlayGameControll;

// Needs the HUD built first: the controller's panelPause (with its
// "panelPauseBox"), panelEndgame and panelContinue.
void BuildPausePanel(PlayGameControll& c);

}  // namespace bv
