// The level in progress, kept in the preferences under single-letter keys so
// that leaving the screen or quitting the app resumes it.
#include <algorithm>
#include <limits>
#include <string>

#include "actors/BallControll.h"
#include "board/PlayGameControll.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/prefs/CheckedPrefs.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/prefs/PrefsTransaction.h"
#include "platform/render/TextRenderer.h"
#include "platform/ui/Text.h"
#include "profile/ProgressLimits.h"
#include "profile/StoredProgress.h"
#include "scenes/SceneData.h"
#include "turn/EndPanels.h"
#include "turn/EndlessRun.h"

namespace bv {
namespace {

// The ranges shared with the progress backup (profile/ProgressLimits.h).
constexpr int kMaxSavedBalls = limits::kMaxSavedBalls;
constexpr std::size_t kMaxSavedBoardBytes = limits::kMaxSavedBoardBytes;
constexpr float kLaunchMaxX = limits::kLaunchMaxX;
constexpr float kLaunchSlackY = limits::kLaunchSlackY;
static_assert(limits::kLaunchMaxX == scene::kWallInnerX - scene::kBallRadius && limits::kLaunchY == scene::kLaunchY,
              "the backup's launch-point range must follow the scene");

}  // namespace

void PlayGameControll::SaveGame() {
    // A run is not a level: the level in progress stays saved as it was.
    if (EndlessRun::Active()) return;
    PlayerPrefs& prefs = PlayerPrefs::Instance();
    // All keys land together: a crash between two of them must never leave a
    // board of one save with the level or the other list of another.
    PrefsTransaction save(prefs);
    prefs.SetInt("f", totalBall);
    prefs.SetInt("e", levelPlaying);
    prefs.SetInt("d", score);
    prefs.SetInt("g", maxScore);
    prefs.SetFloat("m", posBallFirst.x);
    prefs.SetFloat("n", posBallFirst.y);
    prefs.SetInt("o", levelPlaying);

    // From the highest cell down to the first cell of the row at the bottom of
    // the grid; below the start position, one empty row per row of rise.
    const int s = slAdvance * 9;
    const int cells = keysDim ? static_cast<int>(keysDim->size()) : 0;
    const int numbers = valuesDim ? static_cast<int>(valuesDim->size()) : 0;
    strKey.clear();
    strValue.clear();
    for (int c = cells - 1; c >= s; --c) {
        if (c < 0) {
            strKey += ",0";
            strValue += ",0";
            continue;
        }
        strKey += std::to_string((*keysDim)[static_cast<size_t>(c)]);
        strValue += std::to_string(c < numbers ? (*valuesDim)[static_cast<size_t>(c)] : 0);
        if (c != s && c != 0) {
            strKey += ',';
            strValue += ',';
        }
    }
    prefs.SetString("h", strKey);
    prefs.SetString("i", strValue);
    if (!save.Commit()) {
        // A full disk fails every save: one line, then a count.
        if (failedSaves_++ == 0)
            Log::Error("SAVE", "the saved game of level " + std::to_string(levelPlaying) +
                                   " could not be written; the previous save stays (later failures are counted)");
        return;
    }
    ReportFailedSaves(true);
}

void PlayGameControll::ReportFailedSaves(bool savedAgain) {
    if (failedSaves_ > 1)
        Log::Error("SAVE", std::to_string(failedSaves_ - 1) + " more save(s) could not be written" +
                               (savedAgain ? "; this one was" : ""));
    else if (failedSaves_ == 1 && savedAgain)
        Log::Info("SAVE", "the game saves again");
    failedSaves_ = 0;
}

bool PlayGameControll::LoadGame() {
    PlayerPrefs& prefs = PlayerPrefs::Instance();
    ChangeBallSkin();
    ShowStartEffect();
    // The level asked for (0: the home screen's continue), for when the save cannot be used.
    const int asked = levelPlaying;
    const int shipped = static_cast<int>(startBalls.size());
    levelPlaying = ReadCheckedInt(prefs, "e", 0, 1, progress::kMaxLevel);
    if (levelPlaying < 1 || levelPlaying > shipped) {
        // Without a shipped level the board cannot be scored, and winning it
        // would unlock past the last level: the save is damaged. Drop it and
        // start afresh; the progress ("b", stars, stock) stays as it is.
        const int fallback = asked > 0 ? asked : NewestLevel();
        Log::Error("SAVE", "saved game names level " + std::to_string(levelPlaying) +
                               (levelPlaying < 1 ? std::string()
                                                 : ", outside the " + std::to_string(shipped) + " shipped levels") +
                               "; dropping it and starting level " + std::to_string(fallback) + " fresh");
        prefs.SetInt("j", 0);
        levelPlaying = fallback;
        return FreshStart();
    }
    // A damaged count must not leave the player without balls: the level's own start.
    const int levelStart = std::max(1, startBalls[static_cast<size_t>(levelPlaying - 1)]);
    totalBall = ReadCheckedInt(prefs, "f", levelStart, 1, kMaxSavedBalls);
    if (txtStage) txtStage->text = "Stage - " + std::to_string(levelPlaying);

    posBallFirst = {ReadCheckedFloat(prefs, "m", 0.0f, -kLaunchMaxX, kLaunchMaxX),
                    ReadCheckedFloat(prefs, "n", scene::kLaunchY, scene::kLaunchY - kLaunchSlackY,
                                     scene::kLaunchY + kLaunchSlackY)};
    BallControll::posEnd = posBallFirst;
    if (ballImageStart) {
        ballImageStart->transform().SetPosition({posBallFirst.x, posBallFirst.y, 0});
        ballImageStart->SetActive(true);
    }
    if (txtSllBallStart) {
        txtSllBallStart->text = "x" + std::to_string(totalBall);
        txtSllBallStart->gameObject().SetActive(true);
    }
    if (ballImageEnd) ballImageEnd->SetActive(false);

    score = ReadCheckedInt(prefs, "d", 0, 0, std::numeric_limits<int>::max());
    star = 0;
    StopAllRoutines();
    EndPanels::Reset();

    valueData[0] = ReadCheckedText(prefs, "h", "", kMaxSavedBoardBytes);
    valueData[1] = ReadCheckedText(prefs, "i", "", kMaxSavedBoardBytes);
    LoadDataMapPlaying();
    GetPositionSpawnItem();
    SpawnItemFirst();
    CalculateMaxScore();
    SetStar();
    return true;
}

void PlayGameControll::QuitCheck() {
    // Nothing was ever laid out (refused content): there is no level to win.
    // A loaded record that is empty is a level with no brick left: won.
    if (!recordLoaded || levelPlaying < 1) return;
    BoardCheck();
    if (!hits.empty()) return;
    CheckKeys();
    if (checkKey) return;
    progress::UnlockAfter(levelPlaying);
    PlayerPrefs::Instance().SetInt("j", 0);
    EndPanels::SetEndGame(true);
}

void PlayGameControll::OnApplicationQuit() { QuitCheck(); }

}  // namespace bv
