#include "app/Autoplay.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <string>

#include "actors/Item.h"
#include "actors/ItemLaser.h"
#include "actors/ItemPlusBall.h"
#include "actors/ItemXoay.h"
#include "actors/ObjectPooler.h"
#include "actors/PoolerManager.h"
#include "app/AimPredictor.h"
#include "board/PlayGameControll.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/SceneManager.h"
#include "profile/AppInitInfo.h"
#include "scenes/SceneData.h"
#include "scenes/SceneIndex.h"
#include "skills/OptionsControl.h"
#include "turn/EndPanels.h"
#include "turn/EndlessRun.h"

namespace bv {
namespace {

// Frames to wait once aiming is allowed, as a player glances at the board.
constexpr int kThinkFrames = 12;
// Frames to look at a panel before pressing (the stars light meanwhile).
constexpr int kPanelFrames = 90;
// A volley still in the air after a minute of game time is recalled.
constexpr int kRecallFrames = 60 * 60;
// A volley this long (two minutes of game time, a minute after its recall)
// counts as one that never ends.
constexpr int kVolleyFrameBound = 60 * 120;
// Skill presses tried before one volley; a press the bar refuses is not retried forever.
constexpr int kSkillTriesPerTurn = 3;
// The board rises after a continue (a pause, then four rows) and after the
// move-up skill (a pause, then one row) while aiming is already allowed.
constexpr int kContinueSettleFrames = 150;
constexpr int kSkillSettleFrames = 60;
// Share of the volley that must be enough to clear the lowest row.
constexpr int kSafetyPercent = 60;

AutoplayStats gStats;
bool gThinking = false;
double gThinkingSeconds = 0;
bool gTiming = false;

double ThreadSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

bool Showing(GameObject* go) { return go && go->activeInHierarchy(); }

aim::BrickShape ShapeOf(const Item& item) {
    if (item.effectTgbl) return aim::BrickShape::BottomLeft;
    if (item.effectTgbr) return aim::BrickShape::BottomRight;
    if (item.effectTgtr) return aim::BrickShape::TopRight;
    if (item.effectTgtl) return aim::BrickShape::TopLeft;
    return aim::BrickShape::Square;
}

aim::Blast BlastOf(const Item& item) {
    if (item.cross) return aim::Blast::Cross;
    if (item.horizontal) return aim::Blast::Row;
    if (item.vertical) return aim::Blast::Column;
    if (item.square) return aim::Blast::Area;
    return aim::Blast::None;
}

// The board as the predictor sees it: every active brick and pickup.
aim::BoardModel ReadBoard(const PlayGameControll& c) {
    aim::BoardModel board;
    board.launch = c.posBallFirst;
    board.balls = PlayGameControll::totalBall;
    PoolerManager* pools = PoolerManager::Instance;
    if (!pools) return board;
    for (Transform* child : pools->transform().children()) {
        auto* pool = child->gameObject().GetComponent<ObjectPooler>();
        if (!pool) continue;
        for (GameObject* go : pool->PooledObjects) {
            if (!go->activeInHierarchy()) continue;
            const Vector2 at = go->transform().position().xy();
            // Rows pushed above the grid are leaving the board.
            if (aim::RowOf(at.y) > 8) continue;
            if (auto* item = go->GetComponent<Item>()) {
                board.bricks.push_back({at, std::max(1, item->value), ShapeOf(*item), BlastOf(*item)});
            } else if (auto* laser = go->GetComponent<ItemLaser>()) {
                aim::PickupKind kind = laser->cross      ? aim::PickupKind::LaserCross
                                       : laser->vertical ? aim::PickupKind::LaserColumn
                                                         : aim::PickupKind::LaserRow;
                board.pickups.push_back({at, kind});
            } else if (auto* plus = go->GetComponent<ItemPlusBall>()) {
                if (!plus->active) board.pickups.push_back({at, aim::PickupKind::PlusBall});
            } else if (go->GetComponent<ItemXoay>()) {
                board.pickups.push_back({at, aim::PickupKind::Deflector});
            }
        }
    }
    return board;
}

// The owned skills, in the order the bot reaches for them when a brick is
// about to end the level: clear the lowest row, push the board up, more balls
// for this volley, lower every brick, clear a column.
struct SkillChoice {
    const char* button;
    int32_t* stock;
};

class AutoplayBot : public Behaviour {
public:
    bool keepPlaying = false;
    int lingerFrames = 0;
    std::string_view TypeName() const override { return "AutoplayBot"; }

protected:
    void Update() override {
        gThinking = true;
        const double t0 = gTiming ? ThreadSeconds() : 0;
        Think();
        if (gTiming) gThinkingSeconds += ThreadSeconds() - t0;
        gThinking = false;
    }

private:
    void Think() {
        if (SceneManager::activeSceneIndex() != scenes::kPlay) return;
        PlayGameControll* c = PlayGameControll::instane;
        if (!c) return;
        TrackVolley(*c);
        if (Showing(c->panelContinue)) return AnswerContinue();
        answeredOffer_ = false;
        if (Showing(c->panelGrade)) return Press("ButtonCloseStar");
        if (Showing(c->panelEndgame)) return AtEndPanel(*c);
        if (Showing(EndlessRun::panel)) return AtEndlessPanel();
        // The end panel has gone: the next one is a new level's.
        endCounted_ = false;
        if (EndPanels::outcome() != EndPanels::Outcome::Playing) {
            // The level is over and its panel is on its way.
            wait_ = kThinkFrames;
            return;
        }
        // Aim only at a board at rest: after a continue or a skill it rises
        // for a while with aiming already allowed.
        const bool boardMoved = BoardMoved();
        if (Showing(c->panelPause) || !c->endTurn || PlayGameControll::isRocket || c->down || boardMoved) {
            wait_ = kThinkFrames;
            return;
        }
        if (settle_ > 0) {
            --settle_;
            return;
        }
        if (--wait_ > 0) return;
        wait_ = kThinkFrames;
        Aim(*c);
    }

    bool BoardMoved() {
        if (!PoolerManager::Instance) return false;
        const Vector3 at = PoolerManager::Instance->transform().position();
        const bool moved = at.x != boardAt_.x || at.y != boardAt_.y;
        boardAt_ = at;
        return moved;
    }

    void Aim(PlayGameControll& c) {
        const aim::BoardModel board = ReadBoard(c);
        int lowest = 9;
        for (const aim::BoardBrick& b : board.bricks) lowest = std::min(lowest, aim::RowOf(b.centre.y));
        if (!board.bricks.empty() && (gStats.closestRows < 0 || lowest < gStats.closestRows))
            gStats.closestRows = std::max(0, lowest);
        const aim::AimPlan plan = aim::BestAim(board);
        // The model is hopeful (its balls fly one after another, each into the
        // gap the last one made): the lowest row counts as safe only if the
        // plan still clears it with a good part of the volley.
        aim::BoardModel fewer = board;
        fewer.balls = std::max(1, board.balls * kSafetyPercent / 100);
        // A brick one advance from the line is about to end the level: the bot
        // spends a skill it owns on it rather than trust the model alone (a
        // brick in a corner is harder to reach than it thinks), one a turn
        // while the model expects the volley to clear the row, up to three
        // when it does not.
        const bool aboutToLose = !board.bricks.empty() && lowest <= 0;
        // Counted once a turn, not again for the aims after a skill.
        if (aboutToLose && skillTries_ == 0) ++gStats.brinkTurns;
        const bool predictedLoss = plan.outcome.frontLeft > 0 ||
                                   aim::PredictVolley(fewer, plan.direction).frontLeft > 0;
        const int skillsThisTurn = predictedLoss ? kSkillTriesPerTurn : 1;
        if (aboutToLose && skillTries_ < skillsThisTurn && UseSkill()) return;
        Vector2 target;
        // The fan keeps to angles the pad can take; straight up never fails.
        if (!aim::TouchPointFor(board.launch, plan.direction, target)) aim::TouchPointFor(board.launch, {0, 1}, target);
        Queue(PointerPhase::Down, target);
        Queue(PointerPhase::Drag, target);
        Queue(PointerPhase::Up, target);
        skillTries_ = 0;
    }

    bool UseSkill() {
        const SkillChoice order[] = {{"SkillRemoveTwo", &AppInitInfo::destoryTwo},
                                     {"SkillUpObject", &AppInitInfo::moveUpOne},
                                     {"SkillBalls", &AppInitInfo::tempAddBallNum},
                                     {"SkillRocket", &AppInitInfo::rocketNum},
                                     {"SkillRemoveOne", &AppInitInfo::destoryOne}};
        for (const SkillChoice& s : order) {
            if (*s.stock <= 0) continue;
            if (std::string_view(s.button) == "SkillBalls" && OptionsControl::isClickBallsButton) continue;
            ++skillTries_;
            ++gStats.skillsUsed;
            Log::Info("AUTOPLAY", std::string("level ") + std::to_string(PlayGameControll::levelPlaying) + ": " +
                                      s.button + " to save the lowest row");
            Click(s.button);
            settle_ = kSkillSettleFrames;
            return true;
        }
        return false;
    }

    void TrackVolley(const PlayGameControll& c) {
        const bool flying = !c.endTurn && c.totalBallNow > 0 && EndPanels::outcome() == EndPanels::Outcome::Playing;
        if (flying && !inVolley_) {
            inVolley_ = true;
            volleyFrames_ = 0;
            ++gStats.volleysFired;
        } else if (!flying && inVolley_) {
            inVolley_ = false;
            ++gStats.volleysEnded;
        }
        if (inVolley_ && ++volleyFrames_ > gStats.longestVolleyFrames) gStats.longestVolleyFrames = volleyFrames_;
        if (inVolley_ && volleyFrames_ == kRecallFrames) {
            // Balls rattling behind the rows for a minute: call them home, as a player would.
            ++gStats.volleysRecalled;
            Click("ButtonBallComeBack");
        }
        if (inVolley_ && volleyFrames_ == kVolleyFrameBound) {
            ++gStats.volleysTooLong;
            Log::Error("AUTOPLAY", "a volley of level " + std::to_string(PlayGameControll::levelPlaying) +
                                       " has not ended after " + std::to_string(kVolleyFrameBound) + " frames");
        }
    }

    void Press(const char* name) {
        if (--panelWait_ > 0) return;
        panelWait_ = kPanelFrames;
        Click(name);
    }

    void AnswerContinue() {
        // One answer per offer: the panel stays up behind the video it starts.
        // The continue pushes the board back up, so it always saves the level.
        if (answeredOffer_) return;
        if (--panelWait_ > 0) return;
        panelWait_ = kPanelFrames;
        answeredOffer_ = true;
        ++gStats.continuesTaken;
        settle_ = kContinueSettleFrames;
        Click("ButtonContinue");
    }

    void AtEndPanel(const PlayGameControll& c) {
        // Counted once per panel: it stays up for a moment after Next or Retry.
        if (!endCounted_) {
            endCounted_ = true;
            const bool won = EndPanels::win();
            (won ? gStats.levelsWon : gStats.levelsLost)++;
            Log::Info("AUTOPLAY", "level " + std::to_string(PlayGameControll::levelPlaying) +
                                      (won ? " won" : " lost") + ", score " + std::to_string(c.score) + ", stars " +
                                      std::to_string(c.star) + "; volleys so far " +
                                      std::to_string(gStats.volleysFired));
        }
        if (!keepPlaying) {
            // The panel's stars and reward have appeared before the run ends,
            // so the last frame shows the result.
            if (++lingered_ > lingerFrames) Runtime::Get().RequestQuit();
            return;
        }
        if (--panelWait_ > 0) return;
        panelWait_ = kPanelFrames;
        Click(EndPanels::win() ? "ButtonNext" : "ButtonRetry");
    }

    void AtEndlessPanel() {
        if (!endCounted_) {
            endCounted_ = true;
            ++gStats.endlessRuns;
            Log::Info("AUTOPLAY", "endless run over at turn " + std::to_string(EndlessRun::Turn()) + ", score " +
                                      std::to_string(EndlessRun::LastScore()));
            if (!keepPlaying) {
                Runtime::Get().RequestQuit();
                return;
            }
        }
        if (--panelWait_ > 0) return;
        panelWait_ = kPanelFrames;
        Click("ButtonEndlessAgain");
    }

    static void Click(const char* name) { Runtime::Get().QueueInput(InputEvent::ClickOn(name)); }

    static void Queue(PointerPhase phase, Vector2 at) {
        Runtime::Get().QueueInput(InputEvent::PointerAt(phase, at, true));
    }

    int wait_ = kThinkFrames;
    int panelWait_ = kPanelFrames;
    int skillTries_ = 0;
    int settle_ = 0;  // frames to leave a rising board alone
    bool endCounted_ = false;
    int lingered_ = 0;
    bool answeredOffer_ = false;
    bool inVolley_ = false;
    int volleyFrames_ = 0;
    Vector3 boardAt_;
};

}  // namespace

void StartAutoplay(bool keepPlaying, int endPanelFrames) {
    GameObject* go = GameObject::Create("AutoplayBot");
    auto* bot = go->AddComponent<AutoplayBot>();
    bot->keepPlaying = keepPlaying;
    bot->lingerFrames = endPanelFrames;
    GameObject::DontDestroyOnLoad(go);
}

const AutoplayStats& GetAutoplayStats() { return gStats; }
void ResetAutoplayStats() {
    gStats = {};
    gThinkingSeconds = 0;
}
bool AutoplayThinking() { return gThinking; }
double AutoplayThinkingSeconds() { return gThinkingSeconds; }
void SetAutoplayTiming(bool on) { gTiming = on; }

}  // namespace bv
