#include "app/Autoplay.h"

#include <limits>

#include "actors/Item.h"
#include "actors/ObjectPooler.h"
#include "actors/PoolerManager.h"
#include "board/PlayGameControll.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Random.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/SceneManager.h"
#include "platform/engine/Time.h"
#include "scenes/SceneData.h"
#include "scenes/SceneIndex.h"
#include "turn/EndPanels.h"

namespace bv {
namespace {

// Frames to wait once aiming is allowed, as a player glances at the board.
constexpr int kThinkFrames = 12;
// Frames to look at a panel before pressing (the stars light meanwhile).
constexpr int kPanelFrames = 90;
// A volley this long (two minutes of game time) counts as one that never ends.
constexpr int kVolleyFrameBound = 60 * 120;

AutoplayStats gStats;

bool Showing(GameObject* go) { return go && go->activeInHierarchy(); }

class AutoplayBot : public Behaviour {
public:
    bool keepPlaying = false;
    std::string_view TypeName() const override { return "AutoplayBot"; }

protected:
    void Update() override {
        if (SceneManager::activeSceneIndex() != scenes::kPlay) return;
        PlayGameControll* c = PlayGameControll::instane;
        if (!c) return;
        TrackVolley(*c);
        if (Showing(c->panelContinue)) return AnswerContinue();
        answeredOffer_ = false;
        if (Showing(c->panelGrade)) return Press("ButtonCloseStar");
        if (Showing(c->panelEndgame)) return AtEndPanel(*c);
        const std::string outcome = EndPanels::OutcomeName();
        if (outcome != "playing") {
            // The level is over and its panel is on its way.
            wait_ = kThinkFrames;
            return;
        }
        if (Showing(c->panelPause) || !c->endTurn || PlayGameControll::isRocket || c->down) {
            wait_ = kThinkFrames;
            return;
        }
        if (--wait_ > 0) return;
        Vector2 target = Target();
        Queue(PointerPhase::Down, target);
        Queue(PointerPhase::Drag, target);
        Queue(PointerPhase::Up, target);
        wait_ = kThinkFrames;
    }

private:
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
        if (answeredOffer_) return;
        if (--panelWait_ > 0) return;
        panelWait_ = kPanelFrames;
        answeredOffer_ = true;
        if (Random::Range(0, 2) == 0) {
            ++gStats.continuesTaken;
            Click("ButtonContinue");
        } else {
            ++gStats.continuesDeclined;
            Click("ButtonCloseContinue");
        }
    }

    void AtEndPanel(const PlayGameControll& c) {
        if (!endCounted_) {
            endCounted_ = true;
            const bool won = EndPanels::win();
            (won ? gStats.levelsWon : gStats.levelsLost)++;
            Log::Info("AUTOPLAY", "level " + std::to_string(PlayGameControll::levelPlaying) +
                                      (won ? " won" : " lost") + ", score " + std::to_string(c.score) + ", stars " +
                                      std::to_string(c.star) + "; volleys so far " +
                                      std::to_string(gStats.volleysFired));
            if (!keepPlaying) {
                Runtime::Get().RequestQuit();
                return;
            }
        }
        if (--panelWait_ > 0) return;
        panelWait_ = kPanelFrames;
        endCounted_ = false;
        Click(EndPanels::win() ? "ButtonNext" : "ButtonRetry");
    }

    static void Click(const char* name) {
        InputEvent e;
        e.kind = InputEvent::Kind::Click;
        e.target = name;
        Runtime::Get().QueueInput(e);
    }

    static void Queue(PointerPhase phase, Vector2 at) {
        InputEvent e;
        e.kind = InputEvent::Kind::Pointer;
        e.phase = phase;
        e.position = at;
        e.inWorldUnits = true;
        Runtime::Get().QueueInput(e);
    }

    // The lowest brick on the board, nudged sideways; somewhere up the board
    // when it is empty. The point always lies above the aiming limit.
    static Vector2 Target() {
        Vector2 best{Random::Range(-3.0f, 3.0f), 3};
        float lowest = std::numeric_limits<float>::max();
        if (PoolerManager* pools = PoolerManager::Instance) {
            for (Transform* child : pools->transform().children()) {
                auto* pool = child->gameObject().GetComponent<ObjectPooler>();
                if (!pool) continue;
                for (GameObject* go : pool->PooledObjects) {
                    if (!go->activeInHierarchy() || !go->GetComponent<Item>()) continue;
                    Vector2 p = go->transform().position().xy();
                    if (p.y < lowest) {
                        lowest = p.y;
                        best = p;
                    }
                }
            }
        }
        if (lowest != std::numeric_limits<float>::max()) best.x += Random::Range(-0.45f, 0.45f);
        // Aiming flat along the launch line would only roll the balls home.
        if (best.y < scene::kAimLimitY + 0.6f) best.y = scene::kAimLimitY + 0.6f;
        return best;
    }

    int wait_ = kThinkFrames;
    int panelWait_ = kPanelFrames;
    bool endCounted_ = false;
    bool answeredOffer_ = false;
    bool inVolley_ = false;
    int volleyFrames_ = 0;
};

}  // namespace

void StartAutoplay(bool keepPlaying) {
    GameObject* go = GameObject::Create("AutoplayBot");
    go->AddComponent<AutoplayBot>()->keepPlaying = keepPlaying;
    GameObject::DontDestroyOnLoad(go);
}

const AutoplayStats& GetAutoplayStats() { return gStats; }
void ResetAutoplayStats() { gStats = {}; }

}  // namespace bv
