// What the rocket and the two removal skills do once paid for. Each ends the
// turn with the controller's isRocket set, so the board stays where it is
// unless the skill has cleared it.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "actors/DestroyOnself.h"
#include "actors/ObjectPooler.h"
#include "actors/PoolerManager.h"
#include "board/PlayGameControll.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Random.h"
#include "platform/engine/Resources.h"
#include "platform/engine/Time.h"
#include "platform/physics/Collider2D.h"
#include "screens/ControlSound.h"
#include "skills/OptionsControl.h"

namespace bv {
namespace {

constexpr float kArriveDistance = 0.2f;
constexpr Vector3 kBoomOffset{0, 0, -2.2f};
constexpr float kColumnBlastY = 0.59f;

float RoundToTenth(float v) { return static_cast<float>(math::RoundToInt(v * 10.0f)) / 10.0f; }

// The skill's turn end: isRocket keeps the board from advancing while bricks remain.
void EndSkillTurn() {
    PlayGameControll::isRocket = true;
    if (PlayGameControll* c = PlayGameControll::instane) {
        c->EndTurn();
    } else {
        Log::Warning("SKILLS", "no play-screen controller to end the turn");
    }
}

bool ShowBlast(ObjectPooler* pool, Vector3 at, const char* what) {
    if (!pool) {
        Log::Warning("SKILLS", std::string(what) + ": no pool; blast skipped");
        return false;
    }
    GameObject* go = pool->GetPooledObject();
    go->transform().SetPosition(at);
    go->SetActive(true);
    ControlSound::Play(&ControlSound::PlaySoundBoom);
    return true;
}

}  // namespace

void OptionsControl::MoveRocket() {
    if (!image_rocket) {
        // Without the picture the skill still acts: burst and lowering at once.
        Log::Warning("SKILLS", "rocket: no rocket picture in the scene; bursting at once");
        PlayGameControll::isRocket = true;
        showBoomEffect();
        StartRoutine(LowerBricks());
        return;
    }
    image_rocket->SetActive(true);
    rocket_move = true;
    startPos = image_rocket->transform().position();
}

void OptionsControl::Update() {
    if (!rocket_move) return;
    PlayGameControll::isRocket = true;
    if (!image_rocket) {
        rocket_move = false;
        return;
    }
    Transform& t = image_rocket->transform();
    const Vector3 p = t.position();
    const float step = std::min(1.0f, Time::deltaTime() * rocket_speed);
    const Vector3 next{p.x + (targetPos.x - p.x) * step, p.y + (targetPos.y - p.y) * step, 0};
    t.SetPosition(next);
    const Vector3 d = next - targetPos;
    if (std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z) < kArriveDistance) {
        image_rocket->SetActive(false);
        rocket_move = false;
        t.SetPosition(startPos);
        showBoomEffect();
        StartRoutine(LowerBricks());
    }
}

void OptionsControl::showBoomEffect() {
    if (GameObject* burst = LendKept(novas_, "Prefabs/MagicNovaYellow", nullptr)) {
        burst->transform().SetPosition(targetPos + kBoomOffset);
        burst->SetActive(true);
    } else {
        Log::Warning("SKILLS", "rocket: no template \"Prefabs/MagicNovaYellow\"; burst not shown");
    }
    ControlSound::Play(&ControlSound::PlaySoundBoom);
}

Routine OptionsControl::LowerBricks() {
    // One damage sweep per step: every brick loses a third of the level's
    // largest number.
    const int n = std::max(0, PlayGameControll::brickNumMax / 3);
    for (int i = 0; i < n; ++i) {
        if (GameObject* sweep = Sweep()) {
            sweep->transform().SetPosition({0, 0, 0});
            sweep->SetActive(true);
        } else {
            Log::Warning("SKILLS", "rocket: no template \"Prefabs/RocketCollider\"; bricks not lowered");
            break;
        }
        co_await NextFrame();
    }
    EndSkillTurn();
}

GameObject* OptionsControl::Sweep() { return LendKept(sweeps_, "Prefabs/RocketCollider", &transform()); }

void OptionsControl::Awake() {
    columns_.reserve(16);
    // What the rocket shows and sweeps with, made now rather than at its first
    // launch mid-volley: a sweep lives two physics steps and one starts every
    // frame, so a few are out at once; one burst per launch.
    constexpr size_t kSweeps = 4;
    if (Resources::HasTemplate("Prefabs/RocketCollider")) KeepCopies(sweeps_, "Prefabs/RocketCollider", &transform(), kSweeps);
    if (Resources::HasTemplate("Prefabs/MagicNovaYellow")) KeepCopies(novas_, "Prefabs/MagicNovaYellow", nullptr, 1);
}

bool OptionsControl::BlastRandomColumn() {
    PlayGameControll* c = PlayGameControll::instane;
    if (!c) {
        Log::Warning("SKILLS", "remove column: no play-screen controller");
        return false;
    }
    // The stored board check may be older than this turn's breaks: only
    // bricks still on the board count, so the blast never hits an empty column.
    std::vector<float>& columns = columns_;  // keeps its room from blast to blast
    columns.clear();
    bool any = false;
    minY = 100;
    for (const RaycastHit2D& hit : c->GetHits()) {
        if (!hit.collider || !hit.collider->gameObject().activeInHierarchy()) continue;
        any = true;
        const Vector3 p = hit.collider->gameObject().transform().position();
        const float x = RoundToTenth(p.x);
        const float y = RoundToTenth(p.y);
        if (y < minY) minY = y;
        if (std::find(columns.begin(), columns.end(), x) == columns.end()) columns.push_back(x);
    }
    if (!any) return false;
    const float x = columns[static_cast<size_t>(Random::Range(0, static_cast<int>(columns.size())))];
    PoolerManager* pools = PoolerManager::Instance;
    ShowBlast(pools ? pools->effectBoomVerticalPooler : nullptr, {x, kColumnBlastY, 0}, "remove column");
    return true;
}

void OptionsControl::RandomDestoryColumn() {
    if (!BlastRandomColumn()) return;
    EndSkillTurn();
}

void OptionsControl::RandomDestoryTwo() {
    if (!BlastRandomColumn()) return;
    EndSkillTurn();
    PoolerManager* pools = PoolerManager::Instance;
    ShowBlast(pools ? pools->effectBoomHorizontalPooler : nullptr, {0, minY, 0}, "remove row");
    // The second end of turn replaces the first: the turn ends once.
    EndSkillTurn();
}

}  // namespace bv
