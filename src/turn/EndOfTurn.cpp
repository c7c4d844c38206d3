// The end of a volley: the board check decides between advancing the board,
// winning the level, or (after a skill) leaving the board where it is.
#include "board/PlayGameControll.h"
#include "platform/engine/GameObject.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/ui/Button.h"
#include "platform/ui/Slider.h"
#include "profile/StoredProgress.h"
#include "screens/BackDeviceGame.h"
#include "turn/EndPanels.h"
#include "turn/TurnAds.h"
#include "turn/WinRule.h"

namespace bv {

namespace turn {

// Records the win first, so the unlock, the dropped save and the outcome hold whichever value is
// returned. The value tells the caller how to go on: open the won panel now, open it after a wait,
// or, for Grade, not open it.
WinPanel ApplyWin(PlayGameControll& c, bool afterTurn) {
    progress::UnlockAfter(PlayGameControll::levelPlaying);
    PlayerPrefs::Instance().SetInt("j", 0);
    EndPanels::SetWin(true);
    BackDeviceGame::status = 10;
    if (afterTurn && PlayGameControll::levelPlaying == 5) {
        c.OpenGrade();
        return WinPanel::Grade;
    }
    if (c.placementIntersAds == PlayGameControll::PlacementIntersAds::AFTER) return WinPanel::Now;
    // A set flag skips one interstitial and is cleared. After AfterInterstitial the caller sets it
    // again, so interstitials come on alternate wins while nothing else changes the flag.
    if (c.isShowAd) {
        c.isShowAd = false;
        return WinPanel::Now;
    }
    turn_ads::ShowInterstitial();
    return WinPanel::AfterInterstitial;
}

void ShowWonPanel(PlayGameControll& c) { EndPanels::ShowEndgame(true, c.panelEndgame); }

}  // namespace turn

void PlayGameControll::EndTurn() {
    if (groupBallComeBack) groupBallComeBack->SetActive(false);
    if (groupShootBall) groupShootBall->SetActive(true);
    ballEnd = true;
    if (slider) slider->SetValue(0.5f);
    // Must come before the start below; in the other order EndTurnWait would be stopped too.
    StopAllRoutines();
    StartRoutine(EndTurnWait());
}

Routine PlayGameControll::EndTurnWait() {
    if (isRocket) co_await WaitSeconds(0.3f);
    if (isTempAddBall) RecoverBalls();
    SetButtonAddBallState();
    if (buyBallBtn) buyBallBtn->interactable = true;

    BoardCheck();
    // An empty board is not yet a win: while checkKey is true there are bricks still to come, so
    // the board advances, even after a skill.
    if (hits.empty()) {
        CheckKeys();
        if (checkKey) {
            StartRoutine(AdvanceBoard());
        } else {
            const turn::WinPanel panel = turn::ApplyWin(*this, true);
            if (panel == turn::WinPanel::Now) {
                turn::ShowWonPanel(*this);
            } else if (panel == turn::WinPanel::AfterInterstitial) {
                co_await WaitSeconds(turn::kInterstitialWait);
                isShowAd = true;
                turn::ShowWonPanel(*this);
            }
        }
    } else if (!isRocket) {
        // A turn ended by a skill leaves the board where it is.
        StartRoutine(AdvanceBoard());
    }
    // Cleared only after both reads above, the opening wait and the choice to leave the board in
    // place.
    isRocket = false;
    turn_ads::RequestRewardedVideoIfIdle();
}

}  // namespace bv
