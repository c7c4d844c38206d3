/*
 * Records what became of a level, then passes it on. An opener stores the outcome, raises its
 * counter and logs before it calls the registered hook, so a hook can already read win() and
 * outcome(). With no hook, it activates the panel it was given or, for null, the live
 * controller's. State and hooks are static, shared by the whole game.
 */
#include "turn/EndPanels.h"

#include <cstdio>
#include <string>

#include "board/PlayGameControll.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"

namespace bv {
namespace {

void Activate(GameObject* panel, const char* what) {
    if (panel) {
        panel->SetActive(true);
        return;
    }
    // A scene without the panel still plays on; the outcome is recorded.
    Log::Info("PANELS", std::string(what) + " asked for, but the scene has no such panel");
}

}  // namespace

void EndPanels::SetHooks(Hooks hooks) { hooks_ = std::move(hooks); }

void EndPanels::ClearHooks() { hooks_ = Hooks{}; }

void EndPanels::SetWin(bool win) {
    win_ = win;
    outcome_ = win ? Outcome::Won : Outcome::Lost;
}

void EndPanels::ShowEndgame(bool win, GameObject* panel) {
    SetWin(win);
    ++endgameShows_;
    char line[96];  // on the stack: the level's last frame takes nothing from the heap
    std::snprintf(line, sizeof line, "end panel: %s form, level %d", win ? "cleared" : "lost",
                  PlayGameControll::levelPlaying);
    Log::Info("PANELS", line);
    if (hooks_.showEndgame) {
        hooks_.showEndgame(win);
        return;
    }
    // With neither an argument nor a live controller the panel stays null, and Activate only logs.
    if (!panel && PlayGameControll::instane) panel = PlayGameControll::instane->panelEndgame;
    Activate(panel, "end panel");
}

void EndPanels::ShowContinue(GameObject* panel) {
    outcome_ = Outcome::ContinueOffered;
    ++continueShows_;
    char line[64];  // on the stack: the offer comes mid-play
    std::snprintf(line, sizeof line, "continue offered, level %d", PlayGameControll::levelPlaying);
    Log::Info("PANELS", line);
    if (hooks_.showContinue) {
        hooks_.showContinue();
        return;
    }
    if (!panel && PlayGameControll::instane) panel = PlayGameControll::instane->panelContinue;
    Activate(panel, "continue offer");
}

// Nothing opens here, so endgameShows_ stays as it was, unlike after ShowEndgame.
void EndPanels::SetEndGame(bool win) {
    SetWin(win);
    if (hooks_.setEndGame) {
        hooks_.setEndGame(win);
        return;
    }
    Log::Info("PANELS", "level " + std::to_string(PlayGameControll::levelPlaying) +
                            " ended without a panel; no star record is kept without one");
}

// Zero when no panel has registered a reward hook.
int EndPanels::RewardScore() { return hooks_.rewardScore ? hooks_.rewardScore() : 0; }

const char* EndPanels::OutcomeName() {
    switch (outcome_) {
        case Outcome::Won: return "won";
        case Outcome::Lost: return "lost";
        case Outcome::ContinueOffered: return "continue";
        case Outcome::Playing: break;
    }
    return "playing";
}

// win_ keeps its last value here, so only outcome_ tells that a level is still in play.
void EndPanels::Reset() {
    outcome_ = Outcome::Playing;
    endgameShows_ = 0;
    continueShows_ = 0;
}

}  // namespace bv
