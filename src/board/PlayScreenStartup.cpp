// The play screen's creation, start-up, restart, pause and reward delivery.
#include "actors/BallControll.h"
#include "actors/ObjectPooler.h"
#include "actors/PoolerManager.h"
#include "board/PlayGameControll.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Random.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/SceneManager.h"
#include "platform/engine/Time.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/render/Screen.h"
#include "platform/render/TextRenderer.h"
#include "platform/services/Analytics.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/engine/Saturating.h"
#include "profile/AppInitInfo.h"
#include "profile/StoredProgress.h"
#include "scenes/SceneIndex.h"
#include "screens/BackDeviceGame.h"
#include "screens/ControlSound.h"
#include "screens/SettingPause.h"
#include "services/MoreAppController.h"
#include "services/OM_AdManager.h"
#include "services/RemoteSettingsHandler.h"
#include "skills/OptionsControl.h"
#include "turn/CheckGameEndFail.h"
#include "turn/EndPanels.h"
#include "turn/EndlessRun.h"

namespace bv {
namespace {

void Show(GameObject* go, bool on) {
    // A scene reference that was never set is skipped, so callers need no null check of their own.
    if (go) go->SetActive(on);
}

}  // namespace

// Winning the last level leaves "b" one past it; that player replays the last level.
int PlayGameControll::NewestLevel() {
    const int b = progress::UnlockedLevel();
    const int last = static_cast<int>(startBalls.size());
    // Needs startBalls to be read already. With 50 levels listed and "b" at 51 the result is 50;
    // with an empty list "b" comes back as it is, and FreshStart then refuses it.
    if (last > 0 && b > last) {
        Log::Info("LEVEL", "every level is won (\"b\" = " + std::to_string(b) + "); opening the last level, " +
                               std::to_string(last));
        return last;
    }
    return b;
}

// Each value set here repeats the initialiser in the class, so a changed default must be changed
// in both places. keysDim and valuesDim are null until the next Awake, which is why SaveGame tests
// them.
void PlayGameControll::ResetStatics() {
    eventBallComeBack.Clear();
    eventX2.Clear();
    StarNum = 1;
    instane = nullptr;
    totalBall = 0;
    levelPlaying = 0;
    startBalls.clear();
    keysDim = valuesDim = nullptr;
    firstLoaded = false;
    finishAdsVideo = false;
    brickNumMax = 3;
    isRocket = false;
    BallControll::ResetStatics();
    EndlessRun::End();
}

bool PlayGameControll::ResetBallsFor(int level) {
    // Levels count from 1 and the list from 0: level 2 reads entry 1, while level 0 or one past
    // the end changes nothing.
    if (level < 1 || level > static_cast<int>(startBalls.size())) return false;
    totalBall = startBalls[static_cast<size_t>(level - 1)];
    return true;
}

void PlayGameControll::Awake() {
    // From here the statics point into this controller's own lists, so they must be pointed
    // elsewhere before it dies; OnDestroy does that.
    keysDim = &keys;
    valuesDim = &values;
    CreationSteps();
}

void PlayGameControll::CreationSteps() {
    Screen::SetResolution(1080, 1920, true);
    // The first controller alive keeps the role; a second one does not replace it, and OnDestroy
    // clears the pointer for its owner alone.
    if (!instane) instane = this;
    if (SettingPause::sound)
        ControlSound::Play(&ControlSound::OnSound);
    else
        ControlSound::Play(&ControlSound::OffSound);
    PlayerPrefs& prefs = PlayerPrefs::Instance();
    // Has to be tested before "b" is written below, because the missing key is what marks a first
    // launch.
    if (!prefs.HasKey("b")) AppInitInfo::isFirstOpenApp = true;
    // An endless run never touches the levels' progress: writing "b" here
    // would make the next launch skip level 1 and its tutorial.
    if (EndlessRun::Active()) return;
    if (!prefs.HasKey("b")) prefs.SetInt("b", 1);
    if (!prefs.HasKey("1")) prefs.SetInt("1", 0);
}

void PlayGameControll::OnDestroy() {
    ReportFailedSaves(false);
    // Leaving the play screen ends a run: the next start is a level again.
    EndlessRun::End();
    // The level record outlives the screen, as the statics that name it do.
    static std::vector<int> keptKeys, keptValues;
    // The pointer is compared first because a newer screen may already have claimed it in its
    // Awake; its lists must not be replaced by the old ones. Moving into function statics keeps
    // the record readable after this object is gone.
    if (keysDim == &keys) {
        keptKeys = std::move(keys);
        keysDim = &keptKeys;
    }
    if (valuesDim == &values) {
        keptValues = std::move(values);
        valuesDim = &keptValues;
    }
    if (instane == this) instane = nullptr;
}

void PlayGameControll::Start() { StartUp(); }

void PlayGameControll::ShowStartEffect() {
    PoolerManager* pools = PoolerManager::Instance;
    if (!pools || !pools->effectStartPooler) return;
    GameObject* effect = pools->effectStartPooler->GetPooledObject();
    effect->transform().SetPosition({0, 0, 0});
    effect->SetActive(true);
}

// The start functions return right after a refusal without reaching CommonEnd, so refused content
// does not overwrite the saved game. A headless run has no home screen to fall back on and ends
// with exit code 3 instead.
void PlayGameControll::RefuseContent(const std::string& line) {
    Log::Error("LEVEL", line);
    endTurn = false;
    if (Runtime::Get().config().headless) {
        Runtime::Get().RequestExit(3, "LEVEL: " + line);
    } else {
        SceneManager::LoadScene(scenes::kHome);
    }
}

// Runs once per screen: it wires the scene, reads the starting balls, decides between the saved
// game and a fresh level, and ends in CommonEnd. Later levels on the same screen go through
// StartPlay, so per-level state reset here usually needs resetting there too.
void PlayGameControll::StartUp() {
    EndPanels::Reset();
    ChangeBallSkin();
    if (addBall) {
        buttonAddBall = addBall->GetComponent<Button>();
        imageAddBall = addBall->GetComponent<Image>();
        if (buttonAddBall) buttonAddBall->onClick.Subscribe([this] { addBalls(); }, this);
    }
    if (OptionsControl::instance) OptionsControl::instance->initUI();
    SetButtonAddBallState();
    // firstLoaded is static and still tells about earlier screens at this point, so it must be
    // read before it is set below. The first play screen of a process therefore requests no
    // adverts here.
    if (firstLoaded && !AppInitInfo::isFirstOpenApp)
        Runtime::Get().DelayedCall(3.0f, [] { OM_AdManager::RequestAds(); });
    slAdvance = 0;
    CheckGameEndFail::checkWatchedVideos = false;
    firstLoaded = true;
    if (imgRunStar) imgRunStar->fillAmount = 0;
    shotBall = false;
    // A volley sped up when the last level was left must not speed up this one.
    BallControll::duplicate = BallControll::DEFAULT_;
    // Worked out at start-up because Yspace is scene data; with the default 0.1 the step is (0,
    // 1.09).
    vectorUnit = {0, Yspace + 0.99f};
    // NewestLevel, FreshStart and LoadGame all look into startBalls, so this comes before any
    // level is chosen.
    if (!ReadStartBalls()) return;
    ObjectPooling = GameObject::Find("ObjectPooling");
    ControlSound::Play(&ControlSound::PlaySoundStart);

    bool restore = false;
    // Zero means that no level was picked: the saved game is continued if there is one, otherwise
    // the newest level opens.
    if (levelPlaying == 0) {
        Invoke(
            [] {
                // Read when the two seconds are over, not when the call is queued, so settings
                // that arrive meanwhile count. Without a settings object the advert is shown.
                const RemoteSettingsHandler* remote = RemoteSettingsHandler::remoteSettingsHandler;
                if (remote && !remote->display_home_ads) return;
                MoreAppController::ShowSmartMoreApp();
                BackDeviceGame::status = 1;
            },
            2.0f);
        restore = progress::SavedGameResumable();
        if (!restore) levelPlaying = NewestLevel();
    } else {
        // A picked level resumes only when it is the newest unlocked one and the save is not from
        // an earlier level. With "b" at 7, picking 7 with a save of level 7 resumes; picking 5, or
        // picking 7 with a save of level 6, starts afresh.
        restore = levelPlaying == progress::UnlockedLevel() && progress::SavedGameResumable() &&
                  progress::SavedGameLevel() >= levelPlaying;
    }
    if (EndlessRun::Active()) restore = false;  // a run always starts afresh
    if (restore) {
        if (!LoadGame()) return;
    } else {
        // LoadGame shows the effect itself, so only the fresh branch asks for it.
        ShowStartEffect();
        if (!FreshStart()) return;
    }
    CommonEnd();
}

// Also the way out for LoadGame when the save names an unusable level. The level is checked before
// anything changes, since the list is indexed with it.
bool PlayGameControll::FreshStart() {
    if (levelPlaying < 1 || levelPlaying > static_cast<int>(startBalls.size())) {
        RefuseContent("ball_starting: no starting-ball line for level " + std::to_string(levelPlaying) +
                      " (the file has " + std::to_string(startBalls.size()) + ")");
        return false;
    }
    totalBall = startBalls[static_cast<size_t>(levelPlaying - 1)];
    if (txtStage) txtStage->text = "Stage - " + std::to_string(levelPlaying);
    posBallFirst = {0, -5.6f};
    BallControll::posEnd = {0, -5.6f};
    if (ballImageStart) ballImageStart->transform().SetPosition({BallControll::posEnd.x, BallControll::posEnd.y, 0});
    if (txtSllBallStart) txtSllBallStart->text = "x" + std::to_string(totalBall);
    Show(ballImageStart, true);
    if (txtSllBallStart) txtSllBallStart->gameObject().SetActive(true);
    Show(ballImageEnd, false);
    score = 0;
    star = 0;
    // Routines of the level left behind must stop before the new record is read, or they would go
    // on working on the new board.
    StopAllRoutines();
    if (!LoadDataMap()) return false;
    // LoadGame makes these same four calls in this order after filling the record from the save;
    // keep the two in step.
    GetPositionSpawnItem();
    SpawnItemFirst();
    CalculateMaxScore();
    SetStar();
    return true;
}

void PlayGameControll::CommonEnd() {
    const bool endless = EndlessRun::Active();
    if (levelPlaying == 1 && !endless) Show(tutorial, true);
    endTurn = true;
    // A sum past the int limit stays at the limit instead of wrapping to a negative count.
    totalBall = SaturatingAdd(totalBall, RemoteSettingsHandler::Current().ball_bonus);
    ReservePools();
    // Leaves before "j" and the save are touched, so the level in progress can still be resumed
    // after the run.
    if (endless) {
        Analytics::Instance().LogEvent("endless_play");
        SetAdsAfterOrBefore();
        return;
    }
    // Marks a level in progress. It goes back to 0 when ButtonPause or QuitCheck finds the level
    // won, or when LoadGame drops a damaged save.
    PlayerPrefs::Instance().SetInt("j", 1);
    SaveGame();
    Analytics::Instance().LogEvent("game_play");
    Analytics::Instance().LogEvent("game_play_level", "level_number", levelPlaying);
    SetAdsAfterOrBefore();
}

// Starts a level on a screen that already exists, so it clears by hand what a new controller would
// have from its initialisers. It relies on StartUp having read startBalls.
void PlayGameControll::StartPlay() {
    EndPanels::Reset();
    ChangeBallSkin();
    hits.clear();
    hitsStored = false;
    // A balls skill pending from the level left behind must not divide the
    // new level's count at its first turn end, nor keep its button locked.
    isTempAddBall = false;
    OptionsControl::isClickBallsButton = false;
    if (OptionsControl::instance) OptionsControl::instance->initUI();
    isClickAddBallButton = false;
    SetButtonAddBallState();
    if (buyBallBtn) buyBallBtn->interactable = true;
    if (firstLoaded && !AppInitInfo::isFirstOpenApp)
        Runtime::Get().DelayedCall(3.0f, [] { OM_AdManager::RequestAds(); });
    // SaveGame stops at cell slAdvance * 9. A leftover 3 would end the first save at cell 27 and
    // lose cells 0 to 26.
    slAdvance = 0;
    firstLoaded = true;
    CheckGameEndFail::checkWatchedVideos = false;
    if (imgRunStar) imgRunStar->fillAmount = 0;
    shotBall = false;
    BallControll::duplicate = BallControll::DEFAULT_;
    ControlSound::Play(&ControlSound::PlaySoundStart);
    if (dangreous) {
        dangreous->SetActive(false);
        if (Transform* p = dangreous->transform().parent()) p->gameObject().SetActive(true);
    }
    Show(groupBallComeBack, false);
    Show(groupShootBall, true);

    // Unlike StartUp, a picked level starts afresh here even when its save could be resumed.
    if (levelPlaying == 0 && progress::SavedGameResumable()) {
        if (!LoadGame()) return;
    } else {
        ShowStartEffect();
        if (levelPlaying == 0) levelPlaying = NewestLevel();
        if (!FreshStart()) return;
    }
    CommonEnd();
}

void PlayGameControll::SetAdsAfterOrBefore() {
    const RemoteSettingsHandler& rs = RemoteSettingsHandler::Current();
    const int b = rs.inters_ads_before_ratio, a = rs.inters_ads_after_ratio;
    const int r = OutsideRandom::Range(OutsideRandom::Use::Adverts, 0, b + a);  // 0 when the sum is 0 or less
    // With ratios 1 before and 3 after, a draw of 0 gives BEFORE and 1 or more gives AFTER. With
    // both at 0 the draw is 0 and the result is AFTER.
    placementIntersAds = r >= b ? PlacementIntersAds::AFTER : PlacementIntersAds::BEFORE;
}

void PlayGameControll::FinishAds() {
    // The tag says which button the advert was watched for; any value without a case of its own, 0
    // included, continues the failed level.
    switch (clickAddBallButton_Tag) {
        case 1:
            try {
                ComepleteAddBall(1);
            } catch (const std::exception& e) {
                Log::Warning("ADS", std::string("add-balls reward failed: ") + e.what());
            }
            break;
        case 7: {
            const int reward = EndPanels::RewardScore();
            AppInitInfo::bricks = SaturatingAdd(AppInitInfo::bricks, reward);
            PlayerPrefs::Instance().SetInt(AppInitInfo::BRICK_NUMBER, AppInitInfo::bricks);
            AppInitInfo::updateButton = true;
            if (AddBrickNumber) AddBrickNumber->text = "+" + std::to_string(reward);
            Show(AddBrick, true);
            // The timer may outlive this controller, so it captures the popup and not `this`, and
            // compares it with the live controller's before touching it.
            GameObject* popup = AddBrick;
            Runtime::Get().DelayedCall(2.0f, [popup] {
                // The popup may have gone with its screen meanwhile.
                if (popup && PlayGameControll::instane && PlayGameControll::instane->AddBrick == popup)
                    popup->SetActive(false);
            });
            break;
        }
        default:
            Show(panelEndgame, false);
            Show(panelContinue, false);
            Show(dangreous, false);
            shotBall = false;
            // Both StartUp and StartPlay clear this, so it holds for the current level only.
            CheckGameEndFail::checkWatchedVideos = true;
            BackDeviceGame::status = 0;
            ObjectMoveUp();
            break;
    }
    // Left set, the tag would make the next advert pay this reward again.
    clickAddBallButton_Tag = 0;
}

void PlayGameControll::SkipAds() {
    EndPanels::ShowEndgame(false);
    Show(dangreous, false);
}

void PlayGameControll::OpenShopSkin() { Show(buyBall, true); }

void PlayGameControll::OpenGrade() {
    if (progress::UnlockedLevel() > 6)
        Show(panelEndgame, true);
    else
        Show(panelGrade, true);
}

void PlayGameControll::ButtonPause() {
    ControlSound::Play(&ControlSound::PlaySoundButton);
    BackDeviceGame::status = 2;
    BoardCheck();
    CheckKeys();
    // Pausing can come before the turn end has noticed a win. Empty hits alone do not prove one:
    // checkKey must be false as well, the same test as in QuitCheck.
    if (hits.empty() && !checkKey) {
        progress::UnlockAfter(levelPlaying);
        PlayerPrefs::Instance().SetInt("j", 0);
        EndPanels::SetEndGame(true);
    }
    Show(panelPause, true);
    Time::SetTimeScale(0);
}

}  // namespace bv
