/*
 * Runs the countdown on the continue panel and hands over to the lost form of the end panel.
 * Opening the panel refills timeBuyRuby, and Update drains it by frame time. Running out and
 * ButtonClose both mark the outcome as lost before starting ShowEndGame, which opens the end panel
 * and then hides this one. ButtonContinue asks for a rewarded video instead and opens no panel
 * itself.
 */
#include "turn/ControlContinue.h"

#include <cmath>
#include <string>

#include "board/PlayGameControll.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"
#include "platform/services/Analytics.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "screens/BackDeviceGame.h"
#include "screens/ControlSound.h"
#include "services/OM_AdManager.h"
#include "turn/ControlEndgame.h"
#include "turn/EndPanels.h"

namespace bv {

void ControlContinue::OnEnable() {
    BackDeviceGame::status = 4;
    timeBuyRuby = timeBuyRubyStart;
    counting_ = true;
    if (imgTimeRun) imgTimeRun->fillAmount = 1;
    // No rounded value is -1, so the first call after each opening writes the text even if the
    // last showing stopped on the same number.
    secondsShown_ = -1;
    ShowSecondsLeft();
    Analytics::Instance().LogEvent("game_out_of_move");
    // The one-number form: no map of parameters is made mid-play.
    Analytics::Instance().LogEvent("game_out_of_move_level", "level_number",
                                   static_cast<int64_t>(PlayGameControll::levelPlaying));
}

void ControlContinue::Update() {
    if (!counting_) return;
    timeBuyRuby -= Time::deltaTime();
    // With 5 seconds at the start and 2 left the fill is 0.4; a start of zero gives an empty fill
    // instead of a division by zero.
    if (imgTimeRun) imgTimeRun->fillAmount = timeBuyRubyStart > 0 ? timeBuyRuby / timeBuyRubyStart : 0;
    ShowSecondsLeft();
    if (timeBuyRuby <= 0) {
        counting_ = false;  // one interstitial, however long the hand-over takes
        OM_AdManager::ShowIntertitial();
        ControlEndgame::win = false;
        EndPanels::SetWin(false);
        StartRoutine(ShowEndGame());
    }
}

void ControlContinue::ShowSecondsLeft() {
    if (!txtTimeLeft) return;
    // Rounded up: "3" for the whole of the last three seconds down to 2.
    const int left = timeBuyRuby > 0 ? static_cast<int>(std::ceil(timeBuyRuby)) : 0;
    if (left == secondsShown_) return;
    secondsShown_ = left;
    txtTimeLeft->text = std::to_string(left);
}

Routine ControlContinue::ShowEndGame() {
    co_await WaitSeconds(0.1f);
    // Opened through the hand-over so the outcome is recorded as a loss.
    EndPanels::ShowEndgame(false, panelEndgame);
    gameObject().SetActive(false);
}

void ControlContinue::ButtonContinue() {
    Analytics::Instance().LogEvent("watch_video");
    PlayGameControll::finishAdsVideo = true;
    ControlSound::Play(&ControlSound::PlaySoundButton);
    if (PlayGameControll* c = PlayGameControll::instane) c->clickAddBallButton_Tag = 0;
    if (OM_AdManager::IsRewardedVideoLoaded()) OM_AdManager::ShowRewardedVideo();
    BackDeviceGame::status = 10;
}

void ControlContinue::ButtonClose() {
    PlayGameControll* c = PlayGameControll::instane;
    if (c && c->placementIntersAds == PlayGameControll::PlacementIntersAds::BEFORE) OM_AdManager::ShowIntertitial();
    ControlSound::Play(&ControlSound::PlaySoundButton);
    ControlEndgame::win = false;
    EndPanels::SetWin(false);
    // Without this the countdown could reach zero during the 0.1 second wait and start a second
    // ShowEndGame with another interstitial.
    counting_ = false;
    StartRoutine(ShowEndGame());
}

}  // namespace bv
