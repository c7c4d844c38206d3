/*
 * Settles a finished level and leads the player onward. The static win flag must be set before the
 * panel is enabled, because OnEnable reads it to choose the form; a win also credits the reward,
 * starts the star animation and records the best stars. Next, retry and close each clear the board
 * first, then start a routine that waits out the interstitial delay before starting play again or
 * loading the home scene.
 */
#include "turn/ControlEndgame.h"

#include "actors/EffectStar.h"
#include "actors/PoolerManager.h"
#include "board/PlayGameControll.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/SceneManager.h"
#include "platform/engine/Saturating.h"
#include "platform/prefs/CheckedPrefs.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/render/Animator.h"
#include "platform/services/Analytics.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "profile/AppInitInfo.h"
#include "scenes/SceneIndex.h"
#include "screens/BackDeviceGame.h"
#include "screens/ControlSound.h"
#include "services/OM_AdManager.h"
#include "turn/EndPanels.h"

namespace bv {
namespace {

void Show(GameObject* go, bool on) {
    if (go) go->SetActive(on);
}

bool AfterPlacement() {
    PlayGameControll* c = PlayGameControll::instane;
    return c && c->placementIntersAds == PlayGameControll::PlacementIntersAds::AFTER;
}

}  // namespace

void ControlEndgame::OnEnable() {
    BackDeviceGame::status = 3;
    PlayGameControll* c = PlayGameControll::instane;
    const int level = PlayGameControll::levelPlaying;
    if (win) {
        Show(Win, true);
        score = 0;
        // One star pays 10 bricks, two pay 20 and any other StarNum pays 30. The credit happens on
        // opening rather than on a button, so each opening in the won form pays again.
        const int reward = PlayGameControll::StarNum == 1 ? 10 : PlayGameControll::StarNum == 2 ? 20 : 30;
        AppInitInfo::bricks = SaturatingAdd(AppInitInfo::bricks, reward);
        score = reward;
        if (Number_) Number_->text = "+" + std::to_string(reward);
        PlayerPrefs::Instance().SetInt(AppInitInfo::BRICK_NUMBER, AppInitInfo::bricks);
        AppInitInfo::updateButton = true;
        if (OM_AdManager::IsRewardedVideoLoaded()) {
            Show(WatchVideo, true);
            // Only the offer is tripled: with two stars 20 bricks are already credited, and score
            // and the offer text become 60.
            score *= 3;
            if (WatchNumber) WatchNumber->text = "+" + std::to_string(score);
        } else {
            // The same panel serves later levels, so an offer shown earlier has to be hidden
            // explicitly.
            Show(WatchVideo, false);
        }
        ControlSound::Play(&ControlSound::PlaySoundWin);
        if (imgStatus) imgStatus->sprite = spriteComplete;
        Show(butNext, true);
        Show(butReplay, false);
        if (animStatus) animStatus->SetEnabled(true);
        if (c && c->star >= 1 && c->star <= 3) unitStar = c->star;
        StartRoutine(AnimStar());
        SetEndGame();
    } else {
        Show(Win, false);
        ControlSound::Play(&ControlSound::PlaySoundEndGameFail);
        if (imgStatus) imgStatus->sprite = spriteFail;
        Show(butNext, false);
        Show(butReplay, true);
        if (animStatus) animStatus->SetEnabled(false);
        Analytics::Instance().LogEvent("game_lose");
        Analytics::Instance().LogEvent("game_lose_level", "level_number", level);
    }
    if (txtStage) txtStage->text = "Stage - " + std::to_string(level);
}

void ControlEndgame::SetEndGame() {
    const int level = PlayGameControll::levelPlaying;
    const int star = PlayGameControll::instane ? PlayGameControll::instane->star : 0;
    PlayerPrefs& prefs = PlayerPrefs::Instance();
    const std::string key = std::to_string(level);
    // Level 12 is stored under the key "12". A stored 2 is replaced by 3 but not by 1; with no
    // controller star is 0, which cannot beat a stored value, though the win events still go out.
    if (ReadCheckedInt(prefs, key, 0, 0, 3) < star) prefs.SetInt(key, star);
    Analytics::Instance().LogEvent("game_win");
    Analytics::Instance().LogEvent("game_win_level", "level_number", level);
}

Routine ControlEndgame::AnimStar() {
    // Three stars play at about 0.5, 1.0 and 1.5 seconds. The bound of 3 matches the effectStar
    // array, and an empty slot still takes its half second.
    for (int i = 0; i < unitStar && i < 3; ++i) {
        co_await WaitSeconds(0.5f);
        if (effectStar[static_cast<size_t>(i)]) effectStar[static_cast<size_t>(i)]->Win();
    }
}

void ControlEndgame::ClearBoard() {
    if (PoolerManager* pools = PoolerManager::Instance) pools->ResetBoard();
}

void ControlEndgame::ButtonNext() {
    ControlSound::Play(&ControlSound::PlaySoundButton);
    ClearBoard();
    // Levels count from 1, so with 100 entries level 100 gives 101 and stays, while 99 moves on to
    // 100.
    const int next = PlayGameControll::levelPlaying + 1;
    // There is no level after the last one: the last level is played again
    // instead of reading past the starting-ball list.
    if (next > static_cast<int>(PlayGameControll::startBalls.size())) {
        Log::Info("LEVEL", "level " + std::to_string(PlayGameControll::levelPlaying) +
                               " is the last one; playing it again");
    } else {
        PlayGameControll::levelPlaying = next;
    }
    // Must follow the level choice above, since the balls are set for the level about to be
    // played.
    PlayGameControll::ResetBallsFor(PlayGameControll::levelPlaying);
    float d = 0;
    if (AfterPlacement()) {
        PlayGameControll* c = PlayGameControll::instane;
        // The flag flips on each press: false shows an interstitial now and skips the next one
        // unless the flag is changed elsewhere. AfterPlacement returned true, so c is not null
        // here.
        if (!c->isShowAd) OM_AdManager::ShowIntertitial();
        c->isShowAd = !c->isShowAd;
        d = 0.2f;
    }
    StartRoutine(CallNewLevel(d));
}

void ControlEndgame::ButtonRetry() {
    ControlSound::Play(&ControlSound::PlaySoundButton);
    ClearBoard();
    PlayGameControll::ResetBallsFor(PlayGameControll::levelPlaying);
    float d = 0;
    if (AfterPlacement()) {
        OM_AdManager::ShowIntertitial();
        d = 0.2f;
    }
    StartRoutine(CallNewLevel(d));
}

Routine ControlEndgame::CallNewLevel(float time) {
    co_await WaitSeconds(time);
    EndPanels::Reset();
    if (PlayGameControll* c = PlayGameControll::instane) c->StartPlay();
    BackDeviceGame::status = 0;
    gameObject().SetActive(false);
}

void ControlEndgame::ButtonClose() {
    ControlSound::Play(&ControlSound::PlaySoundButton);
    ClearBoard();
    float d = 0;
    if (AfterPlacement()) {
        OM_AdManager::ShowIntertitial();
        d = 0.2f;
    }
    StartRoutine(CallSceneMenu(d));
}

Routine ControlEndgame::CallSceneMenu(float time) {
    co_await WaitSeconds(time);
    SceneManager::LoadScene(scenes::kHome);
}

void ControlEndgame::WatchVideoAddBrick() {
    // The tag is set only for a video that is shown: a tag 7 left behind would
    // pay a later continue video as bricks.
    if (OM_AdManager::IsRewardedVideoLoaded()) {
        if (PlayGameControll* c = PlayGameControll::instane) c->clickAddBallButton_Tag = 7;
        OM_AdManager::ShowRewardedVideo();
    }
    // Hidden on either path, so one opening of the panel gives at most one press.
    Show(WatchVideo, false);
}

}  // namespace bv
