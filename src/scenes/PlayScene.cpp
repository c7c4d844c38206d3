/*
 * Builds the play screen's objects in code and returns the PlayGameControll that ties them
 * together. The layer matrix is set first, then come the camera, walls and trigger lines. The
 * controller is created inactive, filled with references from the helpers and the HUD, and
 * activated last, so it wakes fully wired. Positions come from SceneData.h, so the top wall and
 * the trigger lines follow the grid when its numbers change.
 */
#include "scenes/PlayScene.h"

#include "actors/BoardShake.h"
#include "actors/PoolerManager.h"
#include "actors/WallsControl.h"
#include "aim/AimTouchArea.h"
#include "aim/KeyAim.h"
#include "board/PlayGameControll.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Resources.h"
#include "platform/physics/Collider2D.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/render/Camera.h"
#include "screens/AutoResize.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/render/TextRenderer.h"
#include "scenes/PlayHud.h"
#include "scenes/SceneData.h"
#include "screens/ControlSound.h"
#include "services/RemoteSettingsHandler.h"
#include "turn/CheckGameEndFail.h"
#include "turn/Dangreous.h"
#include "turn/DangerPulse.h"

namespace bv {
namespace {

using namespace scene;

constexpr Color kBackground = Color{0.05f, 0.07f, 0.15f, 1};
constexpr Color kWallColour = Color{0.22f, 0.30f, 0.55f, 1};

// The alpha of `tint` also decides visibility: with Color::Clear() the object gets a collider but
// no sprite, which is how the detection strips stay unseen.
GameObject* MakeBox(const char* name, Vector2 centre, Vector2 size, int layer, bool trigger, Color tint) {
    GameObject* go = GameObject::Create(name);
    go->SetLayer(layer);
    go->transform().SetPosition({centre.x, centre.y, 0});
    auto* box = go->AddComponent<BoxCollider2D>(size);
    box->SetTrigger(trigger);
    if (tint.a > 0) {
        auto* sr = go->AddComponent<SpriteRenderer>();
        sr->size = size;
        sr->color = tint;
        sr->SetSortingLayer(SortingLayer::Board);
    }
    return go;
}

void BuildWalls() {
    // One thickness is added at each end so the side walls overlap the corners and leave no gap:
    // the play area runs from -5.75 to 5.55, giving h = 13.3 centred on y = -0.1.
    const float h = kTopInnerY - kBottomY + 2 * kWallThickness;
    const float midY = (kTopInnerY + kBottomY) * 0.5f;
    for (float side : {-1.0f, 1.0f}) {
        // A box is placed by its centre, so half the thickness is added to the inner face: 4.95 +
        // 0.5 puts the centres at x = -5.45 and 5.45.
        GameObject* wall = MakeBox(side < 0 ? "WallLeft" : "WallRight",
                                   {side * (kWallInnerX + kWallThickness * 0.5f), midY}, {kWallThickness, h},
                                   kLayerAim, false, kWallColour);
        wall->AddComponent<WallsControl>();
    }
    GameObject* top = MakeBox("WallTop", {0, kTopInnerY + kWallThickness * 0.5f},
                              {2 * (kWallInnerX + kWallThickness), kWallThickness}, kLayerAim, false, kWallColour);
    top->AddComponent<WallsControl>();

    GameObject* bottom = GameObject::Create("Bottom");
    bottom->SetTag("bottom");
    bottom->transform().SetPosition({0, kBottomY, 0});
    // The points are relative to the object, hence y = 0. The edge runs half a unit into each side
    // wall, so no opening is left where they meet.
    bottom->AddComponent<EdgeCollider2D>(std::vector<Vector2>{{-kWallInnerX - 0.5f, 0}, {kWallInnerX + 0.5f, 0}});
    auto* line = bottom->AddComponent<SpriteRenderer>();
    line->size = {2 * kWallInnerX, 0.04f};
    line->color = kWallColour;
}

void BuildLines() {
    // A brick in row 0 spans y -4.3 to -3.3, clear of this strip at -4.8 to -4.7. One advance
    // later it spans -5.4 to -4.4 and covers the strip.
    GameObject* losing = MakeBox("CheckGameEndFail", {0, kLosingLineY}, {2 * kWallInnerX, kLosingLineHeight},
                                 kLayerLines, true, Color::Clear());
    losing->AddComponent<CheckGameEndFail>();

    // The warning animation sits under a parent the restart shows again.
    GameObject* dangerParent = GameObject::Create("DangerParent");
    // Created inactive so the band starts hidden and DangerPulse gets its `band` before it wakes.
    // BuildPlayScene finds this object by its lower-case name, so rename it in both places.
    GameObject* danger = GameObject::Create("dangreous", false, &dangerParent->transform());
    danger->transform().SetPosition({0, kLosingLineY, 0});
    auto* band = danger->AddComponent<SpriteRenderer>();
    band->sprite = Resources::LoadSprite("ui/danger_line");
    band->size = {2 * kWallInnerX, 0.25f};
    band->SetSortingLayer(SortingLayer::Effects);
    auto* pulse = danger->AddComponent<DangerPulse>();
    pulse->band = band;

    // This strip, y -4.1 to -4.0, lies inside row 0. Both Dangreous objects are given the same
    // `danger` object to show.
    GameObject* warning = MakeBox("Dangreous", {0, kWarningLineY}, {2 * kWallInnerX, kWarningLineHeight},
                                  kLayerWarning, true, Color::Clear());
    warning->AddComponent<Dangreous>()->showAnim = danger;
    // Pickups are triggers and two triggers never meet: a solid twin (on a
    // layer the balls do not meet) notices them.
    GameObject* warningPickups = MakeBox("DangreousPickups", {0, kWarningLineY},
                                         {2 * kWallInnerX, kWarningLineHeight}, kLayerWarning, false, Color::Clear());
    warningPickups->AddComponent<Dangreous>()->showAnim = danger;

    // The strip covers y 5.8 to 6.0. A brick in row 8 ends at 5.5 and stays clear, while one
    // pushed up to row 9 spans 5.6 to 6.6 and overlaps it.
    MakeBox("RemovalZone", {0, kRemovalZoneY}, {2 * kWallInnerX, kRemovalZoneHeight}, kLayerRemoval, true,
            Color::Clear());
    // Pickups are triggers themselves, and two triggers never meet: a solid
    // twin (inside the top wall, out of the balls' reach) removes them.
    MakeBox("RemovalZonePickups", {0, kRemovalZoneY}, {2 * kWallInnerX, kRemovalZoneHeight}, kLayerRemoval, false,
            Color::Clear());
}

// Returns a ball-sized marker and hands back its count label through `text`, which must not be
// null because it is written unconditionally.
GameObject* MakeMarker(const char* name, const char* textName, WorldText** text) {
    GameObject* marker = GameObject::Create(name);
    auto* sr = marker->AddComponent<SpriteRenderer>();
    sr->sprite = PoolerManager::ballSprite ? PoolerManager::ballSprite : Resources::LoadSprite("Skin/ball");
    sr->size = {2 * kBallRadius, 2 * kBallRadius};
    sr->SetSortingLayer(SortingLayer::Balls);
    GameObject* label = GameObject::Create(textName, true, &marker->transform());
    label->transform().SetLocalPosition({0, -0.5f, 0});
    *text = label->AddComponent<WorldText>();
    // The ball count is read at a glance before every shot: big and bold.
    (*text)->fontSize = 0.5f;
    (*text)->style = FontStyle::Bold;
    (*text)->SetSortingLayer(SortingLayer::UIWorld);
    return marker;
}

// Returns the line component, but its object starts inactive, so the object must be activated
// before the line can show.
LineRenderer* MakeAimLine(const char* name) {
    GameObject* go = GameObject::Create(name);
    auto* line = go->AddComponent<LineRenderer>();
    line->width = 0.16f;
    line->dotted = true;
    line->dotSprite = Resources::LoadSprite("ui/aim_dot");
    line->dotSpacing = 0.22f;
    line->SetSortingLayer(SortingLayer::Effects);
    go->SetActive(false);
    return line;
}

}  // namespace

PlayGameControll* BuildPlayScene() {
    ConfigurePhysicsLayers();
    if (!ControlSound::instance) ControlSound::Create();

    GameObject* cameraObject = GameObject::Create("Main Camera");
    auto* camera = cameraObject->AddComponent<Camera>();
    camera->orthographicSize = kCameraOrthographicSize;
    camera->backgroundColor = kBackground;
    // Phones narrower than 9:16 widen the view so the whole board width shows.
    cameraObject->AddComponent<AutoResize>()->expectedFieldWidth = kViewHalfWidth;
    cameraObject->AddComponent<BoardShake>();

    GameObject::Create("RemoteSettingsHandler")->AddComponent<RemoteSettingsHandler>();
    BuildWalls();
    BuildLines();

    // The pool manager is the board root; a later copy destroys itself.
    GameObject::Create("ObjectPooling")->AddComponent<PoolerManager>();

    // Built inactive so the collider can be disabled before the object goes live; otherwise a
    // solid 9.8 x 9.7 box would stand across the board.
    GameObject* check = GameObject::Create("boxCheckAll", false);
    auto* checkBox = check->AddComponent<BoxCollider2D>(kBoardCheckSize);
    // Only its size is used: it must never stand in the balls' way.
    checkBox->SetEnabled(false);
    check->SetActive(true);

    // The board check is centred on the controller, at the origin: its box
    // reaches from the losing line to the top row.
    GameObject* controllerObject = GameObject::Create("PlayGameControll", false);
    // The object is still inactive, so fields can be set one by one before the component wakes.
    // Keep new assignments above the final SetActive(true).
    auto* c = controllerObject->AddComponent<PlayGameControll>();
    c->Xspace = kXspace;
    c->Yspace = kYspace;
    c->Xstart = kXstart;
    c->Ystart = kYstart;
    c->boxCheckAll = checkBox;
    // This is a bit mask, not a layer number. BuildWalls puts the side and top walls on kLayerAim,
    // but not the Bottom edge.
    c->layerWall = Physics2D::LayerBit(kLayerAim);

    c->ballImageStart = MakeMarker("ballImageStart", "txtSllBallStart", &c->txtSllBallStart);
    c->ballImageEnd = MakeMarker("ballImageEnd", "txtSllBallEnd", &c->txtSllBallEnd);
    c->ballImageEnd->SetActive(false);
    c->lineRenderer1 = MakeAimLine("lineRenderer1");
    c->lineRenderer2 = MakeAimLine("lineRenderer2");
    GameObject* ghost = GameObject::Create("ballDim");
    auto* ghostSprite = ghost->AddComponent<SpriteRenderer>();
    ghostSprite->sprite = Resources::LoadSprite("ui/ghost_ball");
    ghostSprite->size = {2 * kBallRadius, 2 * kBallRadius};
    ghostSprite->SetSortingLayer(SortingLayer::Effects);
    ghost->SetActive(false);
    c->ballDim = ghost;
    // The band is inactive here, so the lookup must include inactive objects, and BuildLines must
    // already have run.
    c->dangreous = GameObject::FindIncludingInactive("dangreous");

    BuildPlayHud(*c);
    AimTouchArea::Create(*c);
    c->gameObject().AddComponent<KeyAim>();  // keys and controller aim like a finger
    controllerObject->SetActive(true);
    return c;
}

}  // namespace bv
