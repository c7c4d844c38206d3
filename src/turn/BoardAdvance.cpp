// Moving the board: the one-row advance after a turn with the next level row
// entering at the top, and the rises (one row for the skill, four for the
// continue) that push the top rows out through the removal zone.
//
// How rows and the grid line up. Level row R stands at grid row R - slAdvance
// whenever the board is at rest: the first 81 cells are laid at grid rows 0 to
// 8, each advance moves every row down one and lays the next level row at grid
// row 8. A rise lifts rows above grid row 8, where the removal zone above the
// top wall takes them off the board (scene::kRemovalZoneY catches a row whose
// centre ends more than 0.3 units above the top grid row, and no row at rest
// comes within 0.5 of it). So after any rise, the rows above grid row 8 are
// exactly those from level row slAdvance + 9 up, and `loaded` drops to the
// first cell of that row: each of them enters again from the top, with what the
// level record holds by then, and no row still on the board is laid twice.
#include <algorithm>
#include <string>

#include "board/PlayGameControll.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Time.h"
#include "platform/physics/Collider2D.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/prefs/PlayerPrefs.h"
#include "scenes/SceneData.h"
#include "screens/BackDeviceGame.h"
#include "turn/EndPanels.h"
#include "turn/WinRule.h"
#include "turn/EndlessRun.h"

namespace bv {
namespace {

constexpr float kAdvanceSpeed = 3.0f;   // units per second
constexpr float kOneRowRiseSpeed = 3.0f;
constexpr float kContinueRiseSpeed = 4.5f;
constexpr int kContinueRows = 4;

// The removal zone must catch a row lifted one pitch above the top grid row and
// never one resting on it. Rows at rest stand up to 0.08 below their pitch
// line (the first rows are laid 0.01 further apart than an advance moves).
constexpr float kTopRowY = scene::kYstart + 8 * scene::kRowPitch;
constexpr float kAdvanceStep = scene::kYspace + 0.99f;
constexpr float kZoneCatchY = scene::kRemovalZoneY - scene::kRemovalZoneHeight / 2 - 0.5f;  // brick centre on first touch
static_assert(kZoneCatchY > kTopRowY + 0.1f, "the removal zone would take the top grid row");
static_assert(kZoneCatchY < kTopRowY + kAdvanceStep - 0.08f - 0.1f, "the removal zone would miss a row pushed over the top");

int CellCount() { return PlayGameControll::keysDim ? static_cast<int>(PlayGameControll::keysDim->size()) : 0; }

Vector2 RootPosition(const GameObject& root) { return root.transform().position().xy(); }

// One frame of travel towards target; true once the root stands on it.
bool StepRoot(GameObject& root, Vector2 target, float speed) {
    const Vector3 p = root.transform().position();
    const Vector2 next = Vector2::MoveTowards(p.xy(), target, speed * Time::deltaTime());
    root.transform().SetPosition({next.x, next.y, p.z});
    return next == target;
}

// After a rise: every row now above grid row 8 has left through the removal
// zone and must enter again (see the top of this file).
void ReloadRowsAboveGrid(PlayGameControll& c) {
    const int firstAbove = std::max(0, 9 * (c.slAdvance + 9));
    c.loaded = std::min(c.loaded, firstAbove);
}

void ShowDangerParent(const PlayGameControll& c) {
    if (!c.dangreous) return;
    if (Transform* parent = c.dangreous->transform().parent()) parent->gameObject().SetActive(true);
}

// The four-row rise of the continue; a free routine because only the
// controller's one-row rise has a routine of its own.
Routine ContinueRise(PlayGameControll& c) {
    GameObject* root = c.ObjectPooling;
    if (!root) {
        Log::Warning("BOARD", "continue rise: no board root \"ObjectPooling\"; the board stays");
        co_return;
    }
    const Vector2 target = RootPosition(*root) + c.vectorUnit * static_cast<float>(kContinueRows);
    co_await WaitSeconds(0.5f);
    while (!StepRoot(*root, target, kContinueRiseSpeed)) co_await NextFrame();
    c.slAdvance -= kContinueRows;
    ReloadRowsAboveGrid(c);
    ShowDangerParent(c);
    PlayerPrefs::Instance().SetInt("j", 1);
    c.SaveGame();
}

}  // namespace

void PlayGameControll::BoardCheck() {
    Vector2 size = scene::kBoardCheckSize;
    if (boxCheckAll) {
        size = boxCheckAll->size();
    } else {
        Log::Warning("BOARD", "board check: no boxCheckAll in the scene; using the grid's size");
    }
    // Room for a full board (and its pickups) from the first check on.
    if (hits.capacity() < 256) hits.reserve(256);
    Physics2D::BoxCastAll(transform().position().xy(), size, 0, {0, 0}, 0, Physics2D::LayerBit(scene::kLayerBricks),
                          hits);
    hitsStored = true;
}

const std::vector<RaycastHit2D>& PlayGameControll::GetHits() {
    if (!hitsStored) BoardCheck();
    return hits;
}

Routine PlayGameControll::AdvanceBoard() {
    GameObject* root = ObjectPooling;
    if (!root) Log::Warning("BOARD", "advance: no board root \"ObjectPooling\"; rows enter without the board moving");
    const Vector2 target = root ? RootPosition(*root) - vectorUnit : Vector2{};
    co_await WaitSeconds(0.3f);
    while (root && RootPosition(*root) != target) {
        StepRoot(*root, target, kAdvanceSpeed);
        co_await NextFrame();
    }

    ++slAdvance;
    endTurn = true;
    if (EndlessRun::Active() && loaded >= CellCount()) EndlessRun::AddRow(*this);
    // A rise lowers `loaded` only by the rows it really pushed out of the grid
    // (ReloadRowsAboveGrid), so a one-screen level needs no case of its own:
    // what came back down never left, and nothing enters twice.
    const int cells = CellCount();
    if (loaded >= 0 && loaded < cells) {
        if (positionSpawnItem.size() < 81) GetPositionSpawnItem();
        const int last = std::min(loaded + 9, cells);
        for (int i = loaded; i < last; ++i) SpawnCell(i, positionSpawnItem[static_cast<size_t>(72 + (i - loaded))]);
        ReportDoubledNumbers();
        loaded = last;
    }
    SaveGame();

    BoardCheck();
    if (!hits.empty()) co_return;
    CheckKeys();
    if (checkKey) {
        // Nothing on the board yet: keep coming down until a brick shows.
        StartRoutine(AdvanceBoard());
        co_return;
    }
    const turn::WinPanel panel = turn::ApplyWin(*this, false);
    if (panel == turn::WinPanel::AfterInterstitial) {
        co_await WaitSeconds(turn::kInterstitialWait);
        isShowAd = true;
    }
    turn::ShowWonPanel(*this);
}

void PlayGameControll::MoveUpOneLine() {
    for (GameObject* panel : {panelEndgame, panelContinue, dangreous})
        if (panel) panel->SetActive(false);
    shotBall = false;
    BackDeviceGame::status = 0;
    StartRoutine(ObjectMoveUpOneLine());
}

Routine PlayGameControll::ObjectMoveUpOneLine() {
    GameObject* root = ObjectPooling;
    if (!root) {
        Log::Warning("BOARD", "one-row rise: no board root \"ObjectPooling\"; the board stays");
        co_return;
    }
    const Vector2 target = RootPosition(*root) + vectorUnit;
    co_await WaitSeconds(0.3f);
    while (!StepRoot(*root, target, kOneRowRiseSpeed)) co_await NextFrame();
    slAdvance -= 1;
    ReloadRowsAboveGrid(*this);
}

void PlayGameControll::ObjectMoveUp() {
    // The continue has been paid for: play goes on.
    EndPanels::Reset();
    StartRoutine(ContinueRise(*this));
}

}  // namespace bv
