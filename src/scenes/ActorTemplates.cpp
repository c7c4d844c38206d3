#include "scenes/ActorTemplates.h"

#include <array>
#include <span>
#include <string>
#include <vector>

#include "actors/AddOneBall.h"
#include "actors/AutoHide.h"
#include "actors/BrickFeel.h"
#include "actors/BrokenControl.h"
#include "actors/DestroyOnself.h"
#include "actors/EffectStart.h"
#include "actors/EffectTouch.h"
#include "actors/InsideItemXoay.h"
#include "actors/Item.h"
#include "actors/ItemLaser.h"
#include "actors/ItemPlusBall.h"
#include "actors/ItemXoay.h"
#include "actors/PoolerManager.h"
#include "actors/StarControl.h"
#include "platform/audio/AudioSource.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Resources.h"
#include "platform/physics/Collider2D.h"
#include "platform/render/Animator.h"
#include "platform/render/SkeletonAnimation.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/render/TextRenderer.h"
#include "scenes/SceneData.h"

namespace bv {
namespace {

using namespace scene;

// Reach of blasts and beams: `cells` cells of the grid, stopping one gap short
// of the outer cells' far edges. Each shape thus lies well inside the cells it
// reaches and 1.5 gaps (0.15) clear of the cells beyond, more than the 0.02 of
// polygon skin that Box2D's overlap test counts.
constexpr float Span(int cells) { return cells * kColumnPitch - 2 * kXspace; }
constexpr float kRowSpan = Span(9);   // a whole row or column
constexpr float kLaneWidth = Span(1);  // one row high or one column wide
constexpr float kAreaSpan = Span(3);   // the bomb's cell and its eight neighbours
// The board's middle height: where column blasts, column beams and the rocket
// collider stand so that they span all nine rows.
constexpr float kBoardMiddleY = kYstart + 4 * kRowPitch;

constexpr float kBlastSeconds = 0.5f;
constexpr float kBeamSeconds = 0.3f;
constexpr float kBurstSeconds = 0.6f;
constexpr float kTouchFadeSeconds = 0.3f;
// Midway between the lowest row's lower edge and the launch line.
constexpr float kStartBannerY = (kYstart - 0.5f + kLaunchY) * 0.5f + 0.1f;

constexpr float kNumberSize = 0.42f;
// The widest a number may run: a plain body's face, a bomb's middle clear of
// its edge markings (tools/art/bricks.py keeps them to the outer fifth).
constexpr float kNumberWidth = 0.72f;
constexpr float kBombNumberWidth = 0.64f;
// A triangle's number: its box starts this far in from both legs (the
// sprite's margin and rim), and its width plus digit height keeps under the
// hypotenuse (x + y = 1 from the cell's corner, less the rim).
constexpr float kTriangleNumberInset = 0.08f;
constexpr float kTriangleNumberRoom = 0.80f;
// Dark ink on the bright bodies, white on the dark bomb bodies: each number
// stands at least 4.5:1 against what is under it (the art uses the same two).
constexpr Color kNumberInk = Color{11 / 255.0f, 15 / 255.0f, 36 / 255.0f, 1};
constexpr Color kNumberOnBomb = Color::White();

constexpr Color Hex(unsigned rgb) {
    return {static_cast<float>((rgb >> 16) & 0xff) / 255.0f, static_cast<float>((rgb >> 8) & 0xff) / 255.0f,
            static_cast<float>(rgb & 0xff) / 255.0f, 1.0f};
}
// The bodies' colours as the art draws them, by colour index (red, blue,
// green, purple, orange, pink, light yellow, yellow): break bursts fly in them.
constexpr std::array<Color, 8> kBodyColours{Hex(0xff6b78), Hex(0x5c9cff), Hex(0x27d07a), Hex(0xb888ff),
                                            Hex(0xff8c26), Hex(0xff74d0), Hex(0xfff08a), Hex(0xffc21a)};
constexpr Color kTriangleColour = Hex(0x22cfe0);
constexpr Color kBombColour = Hex(0xff5a36);
constexpr float kPickupRadius = 0.4f;

GameObject* Root(const char* name, Transform* parent, int layer = kLayerDefault) {
    GameObject* go = GameObject::Create(name, false, parent);
    go->SetLayer(layer);
    return go;
}

SpriteRenderer* AddSprite(GameObject* go, const char* path, Vector2 size, SortingLayer layer, int order = 0) {
    auto* sr = go->AddComponent<SpriteRenderer>();
    sr->sprite = Resources::LoadSprite(path);
    sr->size = size;
    sr->SetSortingLayer(layer);
    sr->orderInLayer = order;
    return sr;
}

// ---- bricks

enum class BrickShape { Square, BottomLeft, BottomRight, TopRight, TopLeft };

struct BrickDef {
    const char* name;
    const char* sprite;
    BrickShape shape = BrickShape::Square;
    bool none = false;
    bool horizontal = false;
    bool vertical = false;
    bool cross = false;
    bool square = false;
};

// The corner that holds a triangle's right angle, in cell units.
Vector2 RightAngleCorner(BrickShape shape) {
    switch (shape) {
        case BrickShape::BottomLeft: return {-0.5f, -0.5f};
        case BrickShape::BottomRight: return {0.5f, -0.5f};
        case BrickShape::TopRight: return {0.5f, 0.5f};
        case BrickShape::TopLeft: return {-0.5f, 0.5f};
        case BrickShape::Square: break;
    }
    return {};
}

// The triangle filling the half of the cell on the side of its right angle.
std::vector<Vector2> TrianglePoints(BrickShape shape) {
    const Vector2 c = RightAngleCorner(shape);
    return {c, {-c.x, c.y}, {c.x, -c.y}};
}

constexpr std::array<Vector2, 4> kSquarePoints{{{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}}};

// What the aim ray sees of a brick: its shape grown by a ball's radius, so the
// ray stops where a ball's centre stands when it touches the brick (and no
// ray slips through a gap a ball cannot). Each corner is cut flat between the
// two grown edges: at most 8 points for a square, 6 for a triangle.
std::vector<Vector2> GrownByBall(std::span<const Vector2> points) {
    Vector2 centre{};
    for (Vector2 p : points) centre += p;
    centre = centre * (1.0f / static_cast<float>(points.size()));
    const size_t n = points.size();
    auto outward = [&](size_t i) {
        const Vector2 a = points[i], b = points[(i + 1) % n];
        Vector2 normal = Vector2{b.y - a.y, a.x - b.x}.Normalized();
        if (Vector2::Dot(normal, (a + b) * 0.5f - centre) < 0) normal = normal * -1.0f;
        return normal;
    };
    std::vector<Vector2> out;
    for (size_t i = 0; i < n; ++i) {
        out.push_back(points[i] + outward((i + n - 1) % n) * kBallRadius);
        out.push_back(points[i] + outward(i) * kBallRadius);
    }
    return out;
}

GameObject* BuildBrick(const BrickDef& def, Transform* parent) {
    GameObject* go = Root(def.name, parent, kLayerBricks);
    // Solid and static: balls bounce off it, blasts and beams find it.
    std::vector<Vector2> outline(kSquarePoints.begin(), kSquarePoints.end());
    if (def.shape == BrickShape::Square) {
        go->AddComponent<BoxCollider2D>(Vector2{1, 1});
    } else {
        outline = TrianglePoints(def.shape);
        go->AddComponent<PolygonCollider2D>(outline);
    }
    // The aim ray's view of the brick, on the aim layer; casts alone see it.
    GameObject* aimShape = GameObject::Create("AimShape", true, &go->transform());
    aimShape->SetLayer(kLayerAim);
    aimShape->AddComponent<PolygonCollider2D>(GrownByBall(outline))->SetQueryOnly(true);
    SpriteRenderer* body = AddSprite(go, def.sprite, {1, 1}, SortingLayer::Board);

    // The number sits at the middle of a square body; on a triangle it keeps
    // to the corner of the right angle, where the widest box fits, and is
    // drawn as large as that box allows.
    GameObject* label = GameObject::Create("Number", true, &go->transform());
    auto* text = label->AddComponent<WorldText>();
    text->text = "0";
    const bool bomb = def.horizontal || def.vertical || def.cross || def.square;
    const bool square = def.shape == BrickShape::Square;
    text->fontSize = kNumberSize;
    if (square) {
        text->maxWidth = bomb ? kBombNumberWidth : kNumberWidth;
    } else {
        const Vector2 corner = RightAngleCorner(def.shape);
        label->transform().SetLocalPosition({corner.x, corner.y, 0});
        text->cornerInward = corner * -1.0f;
        text->cornerInset = kTriangleNumberInset;
        text->cornerRoom = kTriangleNumberRoom;
    }
    text->style = FontStyle::Bold;
    text->color = bomb ? kNumberOnBomb : kNumberInk;
    text->SetSortingLayer(SortingLayer::Board);
    text->orderInLayer = 5;

    auto* item = go->AddComponent<Item>();
    item->blue = Resources::LoadSprite("bricks/blue");
    item->green = Resources::LoadSprite("bricks/green");
    item->lightYellow = Resources::LoadSprite("bricks/lightYellow");
    item->purple = Resources::LoadSprite("bricks/purple");
    item->red = Resources::LoadSprite("bricks/red");
    item->yellow = Resources::LoadSprite("bricks/yellow");
    item->orange = Resources::LoadSprite("bricks/orange");
    item->pink = Resources::LoadSprite("bricks/pink");
    static constexpr const char* kSafe[8] = {"bricks/safe_red",    "bricks/safe_blue",   "bricks/safe_green",
                                             "bricks/safe_purple", "bricks/safe_orange", "bricks/safe_pink",
                                             "bricks/safe_lightYellow", "bricks/safe_yellow"};
    for (size_t i = 0; i < item->safe.size(); ++i) item->safe[i] = Resources::LoadSprite(kSafe[i]);
    item->sprite = body;
    item->text = text;
    item->none = def.none;
    item->horizontal = def.horizontal;
    item->vertical = def.vertical;
    item->cross = def.cross;
    item->square = def.square;
    item->effectSquare = def.shape == BrickShape::Square;
    item->effectTgbl = def.shape == BrickShape::BottomLeft;
    item->effectTgbr = def.shape == BrickShape::BottomRight;
    item->effectTgtr = def.shape == BrickShape::TopRight;
    item->effectTgtl = def.shape == BrickShape::TopLeft;
    auto* feel = go->AddComponent<BrickFeel>();
    feel->body = body;
    feel->bodySize = body->size;
    feel->colours = kBodyColours;
    feel->fixedColour = bomb ? kBombColour : kTriangleColour;
    item->feel = feel;
    return go;
}

// ---- pickups

enum class LaserKind { Horizontal, Vertical, Cross };

GameObject* BuildLaser(const char* name, const char* sprite, LaserKind kind, Transform* parent) {
    // Default layer: a trigger the balls pass through, not a brick for the
    // board check nor a source of damage.
    GameObject* go = Root(name, parent);
    go->AddComponent<CircleCollider2D>(kPickupRadius)->SetTrigger(true);
    AddSprite(go, sprite, {1, 1}, SortingLayer::Board);
    auto* anim = go->AddComponent<Animator>();
    auto* laser = go->AddComponent<ItemLaser>();
    laser->anim = anim;
    laser->horizontal = kind == LaserKind::Horizontal;
    laser->vertical = kind == LaserKind::Vertical;
    laser->cross = kind == LaserKind::Cross;
    return go;
}

GameObject* BuildPlusBall(Transform* parent) {
    GameObject* go = Root("plusBall", parent);
    go->AddComponent<CircleCollider2D>(kPickupRadius)->SetTrigger(true);
    // Only the dashed ring spins: the plus stays upright, so it never reads
    // as a cross.
    AddSprite(go, "pickups/plus_ball_core", {1, 1}, SortingLayer::Board, 1);
    GameObject* ring = GameObject::Create("Ring", true, &go->transform());
    AddSprite(ring, "pickups/plus_ball_ring", {1, 1}, SortingLayer::Board);
    ring->AddComponent<AddOneBall>();
    go->AddComponent<ItemPlusBall>();
    return go;
}

GameObject* BuildXoay(Transform* parent) {
    GameObject* go = Root("xoay", parent, kLayerSpinner);
    go->AddComponent<CircleCollider2D>(kPickupRadius)->SetTrigger(true);
    AddSprite(go, "pickups/rotate_ring", {1, 1}, SortingLayer::Board);
    GameObject* inner = GameObject::Create("Inside", true, &go->transform());
    AddSprite(inner, "pickups/rotate_inner", {1, 1}, SortingLayer::Board, 1);
    inner->AddComponent<InsideItemXoay>();
    go->AddComponent<ItemXoay>();
    return go;
}

// ---- effects

GameObject* BuildTouch(const char* name, const char* sprite, Transform* parent) {
    GameObject* go = Root(name, parent);
    SpriteRenderer* sr = AddSprite(go, sprite, {1, 1}, SortingLayer::Effects);
    auto* flash = go->AddComponent<EffectTouch>();
    flash->spriteRenderer = sr;
    // A quick ripple: a long fade would linger in the cell of a broken brick
    // and read as a dimmed brick.
    flash->timeDuration = kTouchFadeSeconds;
    return go;
}

GameObject* BuildBroken(Transform* parent) {
    GameObject* go = Root("broken", parent);
    SpriteRenderer* sr = AddSprite(go, "effects/break_burst", {1.5f, 1.5f}, SortingLayer::Effects);
    sr->frameCount = 8;
    go->AddComponent<BrokenControl>();
    return go;
}

GameObject* BuildStart(Transform* parent) {
    GameObject* go = Root("effectStart", parent);
    // The banner stands in the free band between the lowest row and the
    // launch line, so the whole board stays in view while the player plans
    // the first shot; it pops about its own middle.
    GameObject* banner = GameObject::Create("Banner", true, &go->transform());
    banner->transform().SetLocalPosition({0, kStartBannerY, 0});
    auto* skeleton = banner->AddComponent<SkeletonAnimation>();
    auto* text = banner->AddComponent<WorldText>();
    text->text = "GO!";
    text->fontSize = 0.8f;
    text->style = FontStyle::Bold;
    text->color = {1.0f, 0.85f, 0.25f, 0.9f};
    text->SetSortingLayer(SortingLayer::UIWorld);
    auto* effect = go->AddComponent<EffectStart>();
    effect->skeletonAnimation = skeleton;
    effect->anim = "animation";
    return go;
}

AutoHide* AddHide(GameObject* go, float seconds) {
    auto* hide = go->AddComponent<AutoHide>();
    hide->offTime = true;
    hide->timeOff = seconds;
    return hide;
}

// A blast (layer 13) or beam (layer 18): a static trigger over `size`.
GameObject* BuildStrike(const char* name, const char* sprite, Vector2 size, int layer, Transform* parent) {
    GameObject* go = Root(name, parent, layer);
    go->AddComponent<BoxCollider2D>(size)->SetTrigger(true);
    AddSprite(go, sprite, size, SortingLayer::Effects);
    return go;
}

GameObject* BuildBlast(const char* name, const char* sprite, Vector2 size, Transform* parent) {
    GameObject* go = BuildStrike(name, sprite, size, kLayerBlast, parent);
    AddHide(go, kBlastSeconds);
    return go;
}

GameObject* BuildBeam(const char* name, const char* sprite, Vector2 size, Transform* parent) {
    GameObject* go = BuildStrike(name, sprite, size, kLayerDamage, parent);
    auto* sound = go->AddComponent<AudioSource>();
    sound->SetClip("soundLazer");
    AutoHide* hide = AddHide(go, kBeamSeconds);
    hide->lazer = true;
    hide->audioLazer = sound;
    return go;
}

GameObject* BuildPlusBallBurst(Transform* parent) {
    GameObject* go = Root("plusBallBurst", parent);
    AddSprite(go, "effects/plus_ball_burst", {1.6f, 1.6f}, SortingLayer::Effects);
    AddHide(go, kBurstSeconds);
    return go;
}

// The rocket's damage: one hit on every brick it covers when it appears.
// It switches its trigger off after that first physics step, so a row that
// enters the board during its two seconds of life is not hit as well.
// A rocket sweep: its trigger meets the board for two fixed steps, then the
// sweep puts itself away for the rocket to lend again.
class HitOnce : public Behaviour {
public:
    Collider2D* trigger = nullptr;
    std::string_view TypeName() const override { return "HitOnce"; }

protected:
    void OnEnable() override {
        steps_ = 0;
        if (trigger) trigger->SetEnabled(true);
    }
    void FixedUpdate() override {
        if (++steps_ >= 2) gameObject().SetActive(false);
    }

private:
    int steps_ = 0;
};

GameObject* BuildRocketCollider(Transform* parent) {
    GameObject* go = Root("RocketCollider", parent, kLayerDamage);
    auto* box = go->AddComponent<BoxCollider2D>(Vector2{kRowSpan, kRowSpan});
    box->SetOffset({0, kBoardMiddleY});
    box->SetTrigger(true);
    go->AddComponent<HitOnce>()->trigger = box;
    return go;
}

GameObject* BuildStars(Transform* parent) {
    GameObject* go = Root("Stars", parent);
    AddSprite(go, "effects/stars_burst", {2, 2}, SortingLayer::Effects);
    go->AddComponent<StarControl>();
    // Hidden, not destroyed, after its life: the level shows it again.
    AddHide(go, DestroyOnself::kLifeSeconds);
    return go;
}

GameObject* BuildNova(Transform* parent) {
    GameObject* go = Root("MagicNovaYellow", parent);
    AddSprite(go, "effects/nova", {4, 4}, SortingLayer::Effects);
    go->AddComponent<DestroyOnself>();
    return go;
}

void Pool(std::string_view poolName, Resources::TemplateFactory factory) {
    Resources::RegisterTemplate(PoolerManager::TemplatePath(poolName), std::move(factory));
}

void Brick(std::string_view poolName, BrickDef def) {
    Pool(poolName, [def](Transform* parent) { return BuildBrick(def, parent); });
}

}  // namespace

void RegisterActorTemplates() {
    // Touch flashes; the bottom-right one's pool object keeps its own spelling.
    Pool("effectTouchTgtrPooler", [](Transform* p) { return BuildTouch("touchTgtr", "effects/touch_triangle_top_right", p); });
    Pool("effectTouchTgtlPlooer", [](Transform* p) { return BuildTouch("touchTgtl", "effects/touch_triangle_top_left", p); });
    Pool("effectTouchTgbtPooler", [](Transform* p) { return BuildTouch("touchTgbr", "effects/touch_triangle_bottom_right", p); });
    Pool("effectTouchTgblPlooer", [](Transform* p) { return BuildTouch("touchTgbl", "effects/touch_triangle_bottom_left", p); });
    Pool("effectTouchSquarePooler", [](Transform* p) { return BuildTouch("touchSquare", "effects/touch_square", p); });
    Pool("effectStartPooler", [](Transform* p) { return BuildStart(p); });
    Pool("effectPlusBallPooler", [](Transform* p) { return BuildPlusBallBurst(p); });
    Pool("brokenPooler", [](Transform* p) { return BuildBroken(p); });
    Pool("effectLazerVerticalPooler",
         [](Transform* p) { return BuildBeam("beamVertical", "effects/beam_vertical", {kLaneWidth, kRowSpan}, p); });
    Pool("effectLazerHorizontalPooler",
         [](Transform* p) { return BuildBeam("beamHorizontal", "effects/beam_horizontal", {kRowSpan, kLaneWidth}, p); });
    Pool("effectBoomSquarePooler",
         [](Transform* p) { return BuildBlast("blastArea", "effects/blast", {kAreaSpan, kAreaSpan}, p); });
    Pool("effectBoomVerticalPooler",
         [](Transform* p) { return BuildBlast("blastColumn", "effects/blast_column", {kLaneWidth, kRowSpan}, p); });
    Pool("effectBoomHorizontalPooler",
         [](Transform* p) { return BuildBlast("blastRow", "effects/blast_row", {kRowSpan, kLaneWidth}, p); });

    Pool("xoayPooler", [](Transform* p) { return BuildXoay(p); });
    Pool("plusBallPooler", [](Transform* p) { return BuildPlusBall(p); });
    Pool("laserCrossPooler",
         [](Transform* p) { return BuildLaser("laserCross", "pickups/laser_cross", LaserKind::Cross, p); });
    Pool("laserVerticalPooler",
         [](Transform* p) { return BuildLaser("laserVertical", "pickups/laser_vertical", LaserKind::Vertical, p); });
    Pool("laserHorizontalPooler",
         [](Transform* p) { return BuildLaser("laserHorizontal", "pickups/laser_horizontal", LaserKind::Horizontal, p); });

    // Plain squares follow the colour rule; triangles and bombs keep their sprite.
    Brick("squarePooler", {.name = "square", .sprite = "bricks/red", .none = true});
    Brick("triangleBottomLeftPooler",
          {.name = "triangleBottomLeft", .sprite = "bricks/triangle_bottom_left", .shape = BrickShape::BottomLeft});
    Brick("triagleBottomRightPooler",
          {.name = "triangleBottomRight", .sprite = "bricks/triangle_bottom_right", .shape = BrickShape::BottomRight});
    Brick("triagleTopLeftPooler",
          {.name = "triangleTopLeft", .sprite = "bricks/triangle_top_left", .shape = BrickShape::TopLeft});
    Brick("triagleTopRightPooler",
          {.name = "triangleTopRight", .sprite = "bricks/triangle_top_right", .shape = BrickShape::TopRight});
    Brick("squareHorizontalBomPooler", {.name = "bombRow", .sprite = "bricks/bomb_row", .horizontal = true});
    Brick("squareVerticalBomPooler", {.name = "bombColumn", .sprite = "bricks/bomb_column", .vertical = true});
    Brick("squareCrossBomPooler", {.name = "bombCross", .sprite = "bricks/bomb_cross", .cross = true});
    Brick("squareSquareBomPooler", {.name = "bombArea", .sprite = "bricks/bomb_area", .square = true});

    Resources::RegisterTemplate("Prefabs/Stars", [](Transform* p) { return BuildStars(p); });
    Resources::RegisterTemplate("Prefabs/RocketCollider", [](Transform* p) { return BuildRocketCollider(p); });
    Resources::RegisterTemplate("Prefabs/MagicNovaYellow", [](Transform* p) { return BuildNova(p); });
}

}  // namespace bv
