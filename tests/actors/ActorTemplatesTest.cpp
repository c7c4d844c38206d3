// The templates: layers, colliders and components of every pooled kind, the
// triangles' corners, and the free-standing prefabs.
#include <algorithm>
#include <string>

#include "actors/AutoHide.h"
#include "actors/BoardSceneFixture.h"
#include "actors/BrokenControl.h"
#include "actors/EffectStart.h"
#include "actors/EffectTouch.h"
#include "actors/Item.h"
#include "actors/ItemLaser.h"
#include "actors/ItemPlusBall.h"
#include "actors/ItemXoay.h"
#include "actors/ObjectPooler.h"
#include "actors/PoolerManager.h"
#include "actors/StarControl.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/Resources.h"
#include "platform/physics/Collider2D.h"
#include "platform/physics/Rigidbody2D.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/render/TextRenderer.h"
#include "scenes/ActorTemplates.h"
#include "scenes/SceneData.h"

namespace bv::test {
namespace {

using scene::kLayerBlast, scene::kLayerBricks, scene::kLayerDamage, scene::kLayerDefault, scene::kLayerSpinner;

// The collider expected on the template's root object. None means that the root must carry no
// Collider2D of any shape.
enum class Shape { None, Box, Circle, Polygon };
// Selects which component the template must carry, and so which branch of the second switch in the
// first test checks it.
enum class Role { Brick, Laser, PlusBall, Xoay, Touch, Broken, Start, Hide };

// What one pool's template must look like. The trigger field is compared only when a collider is
// found, so its false in the Shape::None rows is a filler.
struct Kind {
    const char* pool;
    int layer;
    Shape shape;
    bool trigger;
    Role role;
};

// The pool names go into TemplatePath as they stand, so their odd spellings must match the
// registered ones letter for letter. Among the kinds with a collider, the bricks are solid and the
// rest are triggers, which balls pass through.
constexpr Kind kKinds[] = {
    {"effectTouchTgtrPooler", kLayerDefault, Shape::None, false, Role::Touch},
    {"effectTouchTgtlPlooer", kLayerDefault, Shape::None, false, Role::Touch},
    {"effectTouchTgbtPooler", kLayerDefault, Shape::None, false, Role::Touch},
    {"effectTouchTgblPlooer", kLayerDefault, Shape::None, false, Role::Touch},
    {"effectTouchSquarePooler", kLayerDefault, Shape::None, false, Role::Touch},
    {"effectStartPooler", kLayerDefault, Shape::None, false, Role::Start},
    {"effectPlusBallPooler", kLayerDefault, Shape::None, false, Role::Hide},
    {"brokenPooler", kLayerDefault, Shape::None, false, Role::Broken},
    {"effectLazerVerticalPooler", kLayerDamage, Shape::Box, true, Role::Hide},
    {"effectLazerHorizontalPooler", kLayerDamage, Shape::Box, true, Role::Hide},
    {"effectBoomSquarePooler", kLayerBlast, Shape::Box, true, Role::Hide},
    {"effectBoomVerticalPooler", kLayerBlast, Shape::Box, true, Role::Hide},
    {"effectBoomHorizontalPooler", kLayerBlast, Shape::Box, true, Role::Hide},
    {"xoayPooler", kLayerSpinner, Shape::Circle, true, Role::Xoay},
    {"plusBallPooler", kLayerDefault, Shape::Circle, true, Role::PlusBall},
    {"laserCrossPooler", kLayerDefault, Shape::Circle, true, Role::Laser},
    {"laserVerticalPooler", kLayerDefault, Shape::Circle, true, Role::Laser},
    {"laserHorizontalPooler", kLayerDefault, Shape::Circle, true, Role::Laser},
    {"squarePooler", kLayerBricks, Shape::Box, false, Role::Brick},
    {"triangleBottomLeftPooler", kLayerBricks, Shape::Polygon, false, Role::Brick},
    {"triagleBottomRightPooler", kLayerBricks, Shape::Polygon, false, Role::Brick},
    {"triagleTopLeftPooler", kLayerBricks, Shape::Polygon, false, Role::Brick},
    {"triagleTopRightPooler", kLayerBricks, Shape::Polygon, false, Role::Brick},
    {"squareHorizontalBomPooler", kLayerBricks, Shape::Box, false, Role::Brick},
    {"squareVerticalBomPooler", kLayerBricks, Shape::Box, false, Role::Brick},
    {"squareCrossBomPooler", kLayerBricks, Shape::Box, false, Role::Brick},
    {"squareSquareBomPooler", kLayerBricks, Shape::Box, false, Role::Brick},
};

class ActorTemplatesTest : public BoardSceneFixture {};

TEST_F(ActorTemplatesTest, EveryPoolTemplateBuildsAnInactiveObjectOfItsKind) {
    // Starting from an empty registry means that whatever is found below was put there by
    // RegisterActorTemplates. Without the clear, a ball template left by other setup could fail
    // the next check.
    Resources::ClearTemplates();
    RegisterActorTemplates();
    EXPECT_FALSE(Resources::HasTemplate(PoolerManager::TemplatePath("ballPooler"))) << "the ball is not ours";
    GameObject* holder = GameObject::Create("holder");
    for (const Kind& k : kKinds) {
        // Adds the pool name to any failure inside this pass, since the same checks run for all
        // the rows.
        SCOPED_TRACE(k.pool);
        GameObject* go = Resources::Instantiate(PoolerManager::TemplatePath(k.pool), &holder->transform(), false);
        // A failed ASSERT leaves the whole test, not just this pass, so the kinds after a missing
        // template are not checked in that run. It is needed here because the lines below
        // dereference the object.
        ASSERT_NE(go, nullptr);
        // This reads the object's own flag, so the state of the holder above it plays no part.
        EXPECT_FALSE(go->activeSelf());
        EXPECT_EQ(go->transform().parent(), &holder->transform());
        EXPECT_EQ(go->layer(), k.layer);
        EXPECT_EQ(go->GetComponent<Rigidbody2D>(), nullptr) << "board objects sit on static bodies";
        // The true argument lets the search take in inactive objects, which is needed as the
        // template has just been found inactive. Start effects are exempt: they are checked by
        // their animation name further down.
        EXPECT_TRUE(go->GetComponentInChildren<SpriteRenderer>(true) || k.role == Role::Start) << "drawn with our art";
        // Asking for the base type finds a collider of any shape, so a null here proves there is
        // none. The switch then asks for the concrete type.
        auto* collider = go->GetComponent<Collider2D>();
        switch (k.shape) {
            case Shape::None: EXPECT_EQ(collider, nullptr); break;
            case Shape::Box: EXPECT_NE(go->GetComponent<BoxCollider2D>(), nullptr); break;
            case Shape::Circle: EXPECT_NE(go->GetComponent<CircleCollider2D>(), nullptr); break;
            case Shape::Polygon: EXPECT_NE(go->GetComponent<PolygonCollider2D>(), nullptr); break;
        }
        if (collider) {
            EXPECT_EQ(collider->isTrigger(), k.trigger);
        }
        switch (k.role) {
            case Role::Brick: {
                auto* item = go->GetComponent<Item>();
                ASSERT_NE(item, nullptr);
                ASSERT_NE(item->text, nullptr);
                // Opaque; whether it reads on its body is measured on the frame
                // (BrickNumberContrastTest).
                EXPECT_EQ(item->text->color.a, 1.0f);
                EXPECT_EQ(item->text->style, FontStyle::Bold);
                // The brick must hold the renderer on its own root, not one on a child such as its
                // number.
                EXPECT_EQ(item->sprite, go->GetComponent<SpriteRenderer>());
                for (const Sprite* s : {item->red, item->blue, item->green, item->purple, item->orange, item->pink,
                                        item->lightYellow, item->yellow})
                    EXPECT_NE(s, nullptr);
                // The flags are bools that add up as 0 or 1, so a sum of 1 means exactly one flash
                // is chosen. A square gives 1 + 0 + 0 + 0 + 0; a brick with no flash gives 0 and
                // one with two gives 2, and both fail.
                const int flashes = item->effectSquare + item->effectTgbl + item->effectTgbr + item->effectTgtl +
                                    item->effectTgtr;
                EXPECT_EQ(flashes, 1);
                break;
            }
            case Role::Laser: ASSERT_NE(go->GetComponent<ItemLaser>(), nullptr);
                EXPECT_NE(go->GetComponent<ItemLaser>()->anim, nullptr); break;
            case Role::PlusBall: EXPECT_NE(go->GetComponent<ItemPlusBall>(), nullptr); break;
            case Role::Xoay: EXPECT_NE(go->GetComponent<ItemXoay>(), nullptr); break;
            case Role::Touch: ASSERT_NE(go->GetComponent<EffectTouch>(), nullptr);
                EXPECT_NE(go->GetComponent<EffectTouch>()->spriteRenderer, nullptr); break;
            case Role::Broken: EXPECT_NE(go->GetComponent<BrokenControl>(), nullptr); break;
            case Role::Start: ASSERT_NE(go->GetComponent<EffectStart>(), nullptr);
                EXPECT_EQ(go->GetComponent<EffectStart>()->anim, "animation"); break;
            case Role::Hide: ASSERT_NE(go->GetComponent<AutoHide>(), nullptr);
                EXPECT_TRUE(go->GetComponent<AutoHide>()->offTime); break;
        }
    }
}

// Compares whole sets of flags, so a flag set by mistake fails as surely as one left out. One
// triangle stands for the four here, and it differs from the plain square in having even none
// false.
TEST_F(ActorTemplatesTest, TheFlagsOfEachBrickAndLaserMatchItsPool) {
    struct Case {
        const char* pool;
        bool none, horizontal, vertical, cross, square;
    };
    const Case bricks[] = {
        {"squarePooler", true, false, false, false, false},
        {"triangleBottomLeftPooler", false, false, false, false, false},
        {"squareHorizontalBomPooler", false, true, false, false, false},
        {"squareVerticalBomPooler", false, false, true, false, false},
        {"squareCrossBomPooler", false, false, false, true, false},
        {"squareSquareBomPooler", false, false, false, false, true},
    };
    for (const Case& k : bricks) {
        SCOPED_TRACE(k.pool);
        Item* item = Resources::Instantiate(PoolerManager::TemplatePath(k.pool), nullptr, false)->GetComponent<Item>();
        EXPECT_EQ(item->none, k.none);
        EXPECT_EQ(item->horizontal, k.horizontal);
        EXPECT_EQ(item->vertical, k.vertical);
        EXPECT_EQ(item->cross, k.cross);
        EXPECT_EQ(item->square, k.square);
    }
    // The same struct serves the lasers, but the loop below compares only horizontal, vertical and
    // cross. The none and square columns are fillers in these rows.
    const Case lasers[] = {
        {"laserHorizontalPooler", false, true, false, false, false},
        {"laserVerticalPooler", false, false, true, false, false},
        {"laserCrossPooler", false, false, false, true, false},
    };
    for (const Case& k : lasers) {
        SCOPED_TRACE(k.pool);
        auto* laser =
            Resources::Instantiate(PoolerManager::TemplatePath(k.pool), nullptr, false)->GetComponent<ItemLaser>();
        EXPECT_EQ(laser->horizontal, k.horizontal);
        EXPECT_EQ(laser->vertical, k.vertical);
        EXPECT_EQ(laser->cross, k.cross);
    }
}

TEST_F(ActorTemplatesTest, ATriangleHasItsRightAngleInTheCornerItIsNamedFor) {
    struct Case {
        const char* pool;
        const char* flashFlag;
        // In the collider's local units: the cell is one unit wide and centred on the origin, so
        // its corners lie at plus or minus 0.5.
        Vector2 rightAngle;
    };
    const Case cases[] = {
        {"triangleBottomLeftPooler", "Tgbl", {-0.5f, -0.5f}},
        {"triagleBottomRightPooler", "Tgbr", {0.5f, -0.5f}},
        {"triagleTopRightPooler", "Tgtr", {0.5f, 0.5f}},
        {"triagleTopLeftPooler", "Tgtl", {-0.5f, 0.5f}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.pool);
        GameObject* go = Resources::Instantiate(PoolerManager::TemplatePath(k.pool), nullptr, false);
        const auto& pts = go->GetComponent<PolygonCollider2D>()->points();
        ASSERT_EQ(pts.size(), 3u);
        // Negating both coordinates gives the diagonally opposite corner, the one the triangle
        // must leave out. For the bottom left, (-0.5, -0.5) becomes (0.5, 0.5).
        const Vector2 opposite = -k.rightAngle;
        EXPECT_NE(std::find(pts.begin(), pts.end(), k.rightAngle), pts.end());
        EXPECT_EQ(std::find(pts.begin(), pts.end(), opposite), pts.end());
        // The other two corners share one coordinate each with the right angle.
        for (Vector2 p : pts) {
            if (!(p == k.rightAngle)) {
                // For the bottom left, (0.5, -0.5) passes by its y and (-0.5, 0.5) by its x.
                // Together with the checks above, this puts the right angle at the named corner.
                EXPECT_TRUE(p.x == k.rightAngle.x || p.y == k.rightAngle.y);
            }
        }
        Item* item = go->GetComponent<Item>();
        const std::string flag = k.flashFlag;
        // Each flag is compared with the expected name, so the matching one must be true and the
        // other three false.
        EXPECT_EQ(item->effectTgbl, flag == "Tgbl");
        EXPECT_EQ(item->effectTgbr, flag == "Tgbr");
        EXPECT_EQ(item->effectTgtr, flag == "Tgtr");
        EXPECT_EQ(item->effectTgtl, flag == "Tgtl");
        // The number sits towards the right angle, inside the triangle.
        const Vector3 label = item->text->transform().localPosition();
        // A product above zero means both numbers have the same sign. A label at x = -0.1 with a
        // corner at x = -0.5 gives 0.05 and passes; a centred label gives 0 and fails.
        EXPECT_GT(label.x * k.rightAngle.x, 0.0f);
        EXPECT_GT(label.y * k.rightAngle.y, 0.0f);
    }
}

TEST_F(ActorTemplatesTest, TheRocketColliderHitsEveryBrickOnceAndNotALaterRow) {
    std::map<int, CellDef> cells;
    // Fills all 81 cells, nine by nine, with bricks of value 5, so that a cell the sweep misses
    // shows up as a 5 and one hit twice as a 3.
    for (int i = 0; i < 81; ++i) cells[i] = {1, 5};
    OpenBoard(cells);
    GameObject* rocket = Resources::Instantiate("Prefabs/RocketCollider");
    ASSERT_NE(rocket, nullptr);
    // The id is kept to look the rocket up later in the runtime's own object list, which shows
    // whether it still exists there.
    const uint64_t rocketId = rocket->id();
    EXPECT_EQ(rocket->layer(), kLayerDamage);
    Step(3);
    for (int i = 0; i < 81; ++i) {
        ASSERT_NE(BrickAt(i), nullptr) << "no brick at cell " << i;
        ASSERT_EQ(BrickAt(i)->value, 4) << i;
    }
    // A brick that enters the board while the collider still lives is not hit.
    Item* top = BrickAt(Index(8, 4));
    ASSERT_NE(top, nullptr) << "no brick at cell " << Index(8, 4);
    // Switching the brick off and on makes it enter the board afresh under the collider. Its value
    // is set to 7 in between, so a second hit would show as 6.
    top->gameObject().SetActive(false);
    top->value = 7;
    top->gameObject().SetActive(true);
    Step(3);
    EXPECT_EQ(top->value, 7);
    // It has put itself away, and is not gone: the rocket lends it again,
    // and lent again it hits every brick once more.
    EXPECT_FALSE(rocket->activeSelf());
    bool alive = false;
    // The search goes by id through the runtime's objects, where a hidden object still counts, so
    // it tells hidden from destroyed.
    for (auto& go : Runtime::Get().objects()) alive |= go->id() == rocketId;
    EXPECT_TRUE(alive);
    rocket->SetActive(true);
    Step(3);
    EXPECT_FALSE(rocket->activeSelf());
    // The second sweep takes one from each brick's present value: the re-entered brick goes from 7
    // to 6, while the corner brick, already down from 5 to 4, goes to 3.
    EXPECT_EQ(top->value, 6);
    EXPECT_EQ(BrickAt(Index(0, 0))->value, 3);
}

TEST_F(ActorTemplatesTest, TheFreeStandingPrefabsPutThemselvesAway) {
    OpenBoard({{Index(0, 0), {1, 5}}});
    // (The rocket's sweep is lent again instead: the test above.) The star
    // burst hides, to be shown again; the nova is destroyed.
    struct Case {
        const char* path;
        // True when the object must still exist, inactive, after its time is up; false when it
        // must be gone altogether.
        bool kept;
    } cases[] = {{"Prefabs/Stars", true}, {"Prefabs/MagicNovaYellow", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        GameObject* go = Resources::Instantiate(c.path);
        ASSERT_NE(go, nullptr);
        EXPECT_TRUE(go->activeSelf());
        // Copied now, because the object may be destroyed by the time the name is searched for.
        const std::string name = go->name();
        // The two waits bracket the lifetime: the object must still be there after 1.9 seconds and
        // be gone from view by 2.1.
        StepSeconds(1.9f);
        EXPECT_NE(GameObject::Find(name), nullptr);
        StepSeconds(0.2f);
        // Find passes over inactive objects, so null here fits both a hidden and a destroyed
        // object. The search that includes inactive ones then separates the two.
        EXPECT_EQ(GameObject::Find(name), nullptr);
        GameObject* left = GameObject::FindIncludingInactive(name);
        EXPECT_EQ(left != nullptr, c.kept);
        if (left) EXPECT_FALSE(left->activeSelf());
    }
    EXPECT_NE(Resources::Instantiate("Prefabs/Stars")->GetComponent<StarControl>(), nullptr);
}

}  // namespace
}  // namespace bv::test
