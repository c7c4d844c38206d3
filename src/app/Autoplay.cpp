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
#include "scenes/SceneData.h"
#include "scenes/SceneIndex.h"
#include "turn/EndPanels.h"

namespace bv {
namespace {

// Frames to wait once aiming is allowed, as a player glances at the board.
constexpr int kThinkFrames = 12;

class AutoplayBot : public Behaviour {
public:
    std::string_view TypeName() const override { return "AutoplayBot"; }

protected:
    void Update() override {
        if (SceneManager::activeSceneIndex() != scenes::kPlay) return;
        PlayGameControll* c = PlayGameControll::instane;
        if (!c) return;
        const std::string outcome = EndPanels::OutcomeName();
        if (outcome == "won" || outcome == "lost") {
            Log::Info("AUTOPLAY", "level " + std::to_string(PlayGameControll::levelPlaying) + " " + outcome +
                                      " after " + std::to_string(volleys_) + " volleys, score " +
                                      std::to_string(c->score) + ", stars " + std::to_string(c->star));
            Runtime::Get().RequestQuit();
            return;
        }
        if (!c->endTurn || PlayGameControll::isRocket || c->down) {
            wait_ = kThinkFrames;
            return;
        }
        if (--wait_ > 0) return;
        Vector2 target = Target(*c);
        Queue(PointerPhase::Down, target);
        Queue(PointerPhase::Drag, target);
        Queue(PointerPhase::Up, target);
        ++volleys_;
        wait_ = kThinkFrames;
    }

private:
    static void Queue(PointerPhase phase, Vector2 at) {
        InputEvent e;
        e.kind = InputEvent::Kind::Pointer;
        e.phase = phase;
        e.position = at;
        e.inWorldUnits = true;
        Runtime::Get().QueueInput(e);
    }

    // The lowest brick on the board, nudged sideways; straight-ish up when the
    // board is empty. The point always lies above the aiming limit.
    static Vector2 Target(const PlayGameControll& c) {
        Vector2 best{0, 4};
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
        best.x += Random::Range(-0.45f, 0.45f);
        if (lowest == std::numeric_limits<float>::max()) best.x = Random::Range(-3.0f, 3.0f);
        // Aiming flat along the launch line would stall the volley; keep it up.
        if (best.y < scene::kAimLimitY + 0.6f) best.y = scene::kAimLimitY + 0.6f;
        (void)c;
        return best;
    }

    int wait_ = kThinkFrames;
    int volleys_ = 0;
};

}  // namespace

void StartAutoplay() {
    GameObject* go = GameObject::Create("AutoplayBot");
    go->AddComponent<AutoplayBot>();
    GameObject::DontDestroyOnLoad(go);
}

}  // namespace bv
