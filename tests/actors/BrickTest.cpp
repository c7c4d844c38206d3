// Bricks: a hit, the level record, the colour rule, breaking, blasts and chains.
#include <cstdlib>
#include <set>
#include <string>

#include "actors/BoardSceneFixture.h"
#include "actors/EffectTouch.h"
#include "actors/Item.h"
#include "actors/ObjectPooler.h"
#include "actors/PoolerManager.h"
#include "board/PlayGameControll.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/physics/Collider2D.h"
#include "platform/render/Sprite.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/render/TextRenderer.h"
#include "scenes/SceneData.h"

namespace bv::test {
namespace {

class BrickTest : public BoardSceneFixture {
protected:
    // Key and Number read the static level record, not the bricks, so a test can tell the two
    // apart. Neither checks its index, and both need a board to have been opened.
    static int Key(int i) { return (*PlayGameControll::keysDim)[static_cast<size_t>(i)]; }
    static int Number(int i) { return (*PlayGameControll::valuesDim)[static_cast<size_t>(i)]; }
    // Straight up from below the board into the lowest row's cell `slot`.
    bool HitFromBelow(int stt, const std::function<bool()>& done) {
        // Only the column of `stt` is used. The ball stops at the first brick above the launch
        // line, so to reach a higher row the cells below it in that column must be empty.
        const Vector2 at = CellPos(stt);
        return FireUntil({at.x, scene::kLaunchY + 0.5f}, {0, 10}, done);
    }
    // Cells that were empty from the start count too, so the result means "destroyed" only on a
    // board where all 81 cells were filled.
    static std::set<int> EmptiedCells() {
        std::set<int> out;
        for (int i = 0; i < 81; ++i)
            if (Key(i) == 0) out.insert(i);
        return out;
    }
};

TEST_F(BrickTest, ABallHitTakesOnePointAndRewritesTheLevelRecord) {
    struct Case {
        int code, number;
        int shownBefore, keyAfter;
        const char* flashPool;
    };
    // Code 2 with number 7 spawns showing 14. One hit leaves 13 on the brick and key 1 with 13 in
    // the record; as a plain brick shows its number as stored, the doubling is not applied a
    // second time.
    const Case cases[] = {
        {1, 5, 5, 1, "effectTouchSquarePooler"},
        {2, 7, 14, 1, "effectTouchSquarePooler"},  // doubled at spawn, plain after its first hit
        {3, 4, 4, 3, "effectTouchTgblPlooer"},
        {4, 4, 4, 4, "effectTouchTgbtPooler"},
        {7, 3, 3, 7, "effectTouchSquarePooler"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE("code " + std::to_string(k.code));
        // The framework has already run SetUp once and will run TearDown once more at the end, so
        // tearing down first keeps the calls paired and gives each case a fresh board, score and
        // set of pools.
        TearDown();
        SetUp();
        const int cell = Index(0, 4);
        OpenBoard({{cell, {k.code, k.number}}, {Index(3, 0), {1, 9}}});
        Item* brick = BrickAt(cell);
        ASSERT_NE(brick, nullptr);
        ASSERT_EQ(brick->value, k.shownBefore);
        // Waits for any change of value, so a hit that took more than one point still ends the
        // wait and then fails the exact check below.
        ASSERT_TRUE(HitFromBelow(cell, [&] { return brick->value != k.shownBefore; }));
        EXPECT_EQ(brick->value, k.shownBefore - 1);
        EXPECT_TRUE(brick->gameObject().activeSelf());
        EXPECT_EQ(Key(cell), k.keyAfter);
        EXPECT_EQ(Number(cell), k.shownBefore - 1);
        EXPECT_EQ(brick->text->text, std::to_string(k.shownBefore - 1));
        // Exactly one flash, of the brick's own shape, where the brick is.
        int flashes = 0;
        // Counts the flashes of every touch pool, not just the expected one, so a second flash of
        // the wrong shape is noticed as well.
        for (Transform* child : PoolerManager::Instance->transform().children()) {
            const std::string& name = child->gameObject().name();
            if (name.rfind("effectTouch", 0) != 0) continue;
            auto* pool = child->gameObject().GetComponent<ObjectPooler>();
            flashes += ActiveCount(pool);
            if (name == k.flashPool) {
                ASSERT_EQ(ActiveCount(pool), 1);
                EXPECT_EQ(pool->PooledObjects[0]->transform().position().xy(), CellPos(cell));
            }
        }
        EXPECT_EQ(flashes, 1);
        EXPECT_EQ(PlayGameControll::instane->score, 0) << "a hit alone scores nothing";
    }
}

// Damage is dealt by direct calls, so the moment of each hit is exact and no ball can add one.
TEST_F(BrickTest, HitsWhileItsFlashShowsRestartThatFlashOnePerBrick) {
    const int a = Index(0, 2), b = Index(0, 6);
    OpenBoard({{a, {1, 20}}, {b, {1, 20}}});
    Item* first = BrickAt(a);
    Item* second = BrickAt(b);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ObjectPooler* pool = PoolerManager::Instance->effectTouchSquarePooler;
    first->TakeDamage();
    GameObject* flash = pool->PooledObjects[0];
    // Timed by the template's flash: hold, then the fade.
    const float life = EffectTouch::kHoldSeconds + flash->GetComponent<EffectTouch>()->timeDuration;
    // Half the life has to lie beyond the hold, or the alpha check below would still see a fully
    // opaque flash and the restart would prove nothing.
    StepSeconds(life * 0.5f);  // the flash is fading now
    ASSERT_TRUE(flash->activeSelf());
    ASSERT_LT(flash->GetComponent<SpriteRenderer>()->color.a, 0.9f);
    first->TakeDamage();
    EXPECT_EQ(ActiveCount(pool), 1) << "the brick's own flash, restarted";
    EXPECT_EQ(flash->GetComponent<SpriteRenderer>()->color.a, 1.0f);
    EXPECT_EQ(flash->transform().localScale().x, 1.0f);
    // Now 1.3 lives after the first hit but only 0.8 after the second. A flash that had not been
    // restarted would be gone by this point.
    StepSeconds(life * 0.8f);
    EXPECT_TRUE(flash->activeSelf()) << "restarted: it runs its whole life again";
    second->TakeDamage();
    EXPECT_EQ(ActiveCount(pool), 2) << "another brick shows its own flash";
    // Longer than a whole life, so both flashes have run out, the one just lent to the second
    // brick included.
    StepSeconds(life + 0.2f);
    EXPECT_EQ(ActiveCount(pool), 0);
    first->TakeDamage();
    EXPECT_EQ(ActiveCount(pool), 1) << "after the flash ended, a hit lends one again";
    // Three hits in all on the first brick: 20 - 3 = 17. Restarting a flash does not swallow the
    // hit.
    EXPECT_EQ(first->value, 17);
}

TEST_F(BrickTest, ABrickAtOneBreaksScoresOnceAndShowsItsBurst) {
    const int cell = Index(0, 2);
    // The brick at row 4 outlives the break, so the board never becomes empty, and its untouched 9
    // shows that a plain break harms no other brick.
    PlayGameControll* c = OpenBoard({{cell, {1, 1}}, {Index(4, 4), {1, 9}}});
    Item* brick = BrickAt(cell);
    ASSERT_NE(brick, nullptr);
    ASSERT_TRUE(HitFromBelow(cell, [&] { return !brick->gameObject().activeSelf(); }));
    EXPECT_EQ(Key(cell), 0);
    EXPECT_EQ(c->score, 10);
    PoolerManager* pools = PoolerManager::Instance;
    ASSERT_EQ(ActiveCount(pools->brokenPooler), 1);
    EXPECT_EQ(pools->brokenPooler->PooledObjects[0]->transform().position().xy(), CellPos(cell));
    // Code 1 is a plain brick: it shows the burst but none of the blasts that bombs use.
    for (ObjectPooler* blast :
         {pools->effectBoomHorizontalPooler, pools->effectBoomVerticalPooler, pools->effectBoomSquarePooler})
        EXPECT_EQ(ActiveCount(blast), 0);
    ASSERT_NE(BrickAt(Index(4, 4)), nullptr) << "no brick at cell " << Index(4, 4);
    EXPECT_EQ(BrickAt(Index(4, 4))->value, 9);
}

TEST_F(BrickTest, TheColourFollowsTheNumberModEightAndNegativeKeepsTheSprite) {
    const int square = Index(0, 0), triangle = Index(0, 8);
    OpenBoard({{square, {1, 9}}, {triangle, {5, 9}}});
    Item* brick = BrickAt(square);
    ASSERT_NE(brick, nullptr);
    EXPECT_EQ(brick->sprite->sprite->path(), "bricks/blue") << "9 shows blue when spawned";
    struct Case {
        int value;
        const char* sprite;
    };
    // The colour is the value modulo 8: 15 gives 7, yellow, and 16 gives 0, red. Negative values
    // pick no colour and keep the sprite of the row before, so the last two rows expect red only
    // because 16 comes ahead of them. Reordering the table changes what they should show.
    const Case table[] = {{0, "red"},    {1, "blue"},  {2, "green"},       {3, "purple"},  {4, "orange"},
                          {5, "pink"},   {6, "lightYellow"}, {7, "yellow"}, {8, "red"},     {9, "blue"},
                          {15, "yellow"}, {16, "red"}, {-1, "red"},        {-9, "red"}};
    for (const Case& k : table) {
        brick->value = k.value;
        brick->SetColor();
        brick->ShowValue();
        EXPECT_EQ(brick->sprite->sprite->path(), std::string("bricks/") + k.sprite) << k.value;
        EXPECT_EQ(brick->text->text, std::to_string(k.value));
    }
    // A hit recolours as the number drops; a triangle keeps its own body.
    brick->value = 9;
    // The table left the brick red. It goes back to blue here, because 8 is red too and the hit
    // would otherwise show no change.
    brick->SetColor();
    ASSERT_TRUE(HitFromBelow(square, [&] { return brick->value == 8; }));
    EXPECT_EQ(brick->sprite->sprite->path(), "bricks/red");
    Item* tri = BrickAt(triangle);
    ASSERT_NE(tri, nullptr) << "no brick at cell " << triangle;
    // The triangle also drops from 9 to 8, the step that turned the square red, yet its sprite
    // must still be the one for its shape.
    ASSERT_TRUE(HitFromBelow(triangle, [&] { return tri->value == 8; }));
    EXPECT_EQ(tri->sprite->sprite->path(), "bricks/triangle_top_right");
}

TEST_F(BrickTest, ARowBombClearsItsRowOnlyAndChainsIntoAColumnBomb) {
    // Row 1 holds the row bomb at slot 4 (reached through a gap in row 0) and a
    // column bomb at slot 7; rows 0 and 2 are the rows beyond.
    std::map<int, CellDef> cells;
    for (int slot = 0; slot < 9; ++slot) {
        // The gap at slot 4 lets the ball through to the row bomb. That cell stays out of the map,
        // and the check loop below skips it for the same reason.
        if (slot != 4) cells[Index(0, slot)] = {1, 50};
        cells[Index(1, slot)] = {1, 50};
        cells[Index(2, slot)] = {1, 50};
    }
    cells[Index(1, 4)] = {7, 1};
    // Its 50 points show that a blast destroys a brick outright instead of taking one point.
    cells[Index(1, 7)] = {8, 50};
    PlayGameControll* c = OpenBoard(cells);
    Item* bomb = BrickAt(Index(1, 4));
    ASSERT_NE(bomb, nullptr);
    // Index(0, 4) is the empty gap, passed only for its column. The ball is removed as soon as the
    // bomb goes, so it cannot lower the 50 of any brick checked later.
    ASSERT_TRUE(HitFromBelow(Index(0, 4), [&] { return !bomb->gameObject().activeSelf(); }));
    Step(10);  // the blast, then the chained column blast, one physics step each

    std::set<int> gone;
    for (int slot = 0; slot < 9; ++slot) gone.insert(Index(1, slot));
    // The column bomb adds only these two cells: slot 7 of row 1 already belongs to the row blast,
    // and there are no bricks above row 2.
    gone.insert(Index(0, 7));
    gone.insert(Index(2, 7));
    for (int i = 0; i < 27; ++i) {
        if (cells.count(i) == 0) continue;
        SCOPED_TRACE("cell " + std::to_string(i));
        Item* brick = BrickAt(i);
        if (gone.count(i)) {
            EXPECT_EQ(brick, nullptr);
            EXPECT_EQ(Key(i), 0);
        } else {
            ASSERT_NE(brick, nullptr);
            EXPECT_EQ(brick->value, 50) << "a blast never grazes the row beyond";
            EXPECT_EQ(Key(i), 1);
        }
    }
    // Eleven bricks, each scoring once: 10 + 20 + ... + 110.
    EXPECT_EQ(c->score, 5 * 11 * 12);
    // The key of a blasted cell becomes 0 while its number stays, so emptiness must be read from
    // the key and not from the number.
    EXPECT_EQ(Number(Index(1, 0)), 50) << "a blast leaves the stored number alone";
}

// Every cell of the board is a brick at 50 but the bomb at 1; which cells does
// breaking the bomb empty?
TEST_F(BrickTest, EachBombReachesItsRowColumnCrossOrNeighbours) {
    struct Case {
        int code, row, slot;
        const char* what;
    };
    // Bombs in the middle show the full reach; those on an edge or in a corner show that the blast
    // is cut off at the board's border and does not wrap round to another row.
    const Case cases[] = {
        {7, 4, 4, "row"},    {7, 8, 0, "top row"},   {8, 4, 4, "column"}, {8, 0, 8, "edge column"},
        {9, 4, 4, "cross"},  {10, 4, 4, "area"},     {10, 0, 0, "corner area"}, {10, 8, 8, "top corner area"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        TearDown();
        SetUp();
        std::map<int, CellDef> cells;
        for (int i = 0; i < 81; ++i) cells[i] = {1, 50};
        const int bombCell = Index(k.row, k.slot);
        cells[bombCell] = {k.code, 1};
        PlayGameControll* c = OpenBoard(cells);
        ASSERT_NE(BrickAt(bombCell), nullptr) << "no brick at cell " << bombCell;
        // A direct call, as a bomb in the middle of a full board is walled in and no ball could
        // reach it. At number 1, a single hit breaks it.
        BrickAt(bombCell)->TakeDamage();
        // Blasts work through physics steps, so their victims are still on the board right after
        // TakeDamage returns.
        Step(6);
        std::set<int> expected;
        for (int i = 0; i < 81; ++i) {
            const int r = i / 9, s = i % 9;
            const bool inRow = r == k.row, inColumn = s == k.slot;
            // Includes the bomb's own cell. In the middle this gives 9 cells; for the bomb at row
            // 0, slot 0 only 4 of them exist.
            const bool near = std::abs(r - k.row) <= 1 && std::abs(s - k.slot) <= 1;
            if ((k.code == 7 && inRow) || (k.code == 8 && inColumn) || (k.code == 9 && (inRow || inColumn)) ||
                (k.code == 10 && near))
                expected.insert(i);
        }
        EXPECT_EQ(EmptiedCells(), expected);
        const int n = static_cast<int>(expected.size());
        // The nth brick broken scores 10 x n, which sums to 5n(n + 1). A row of 9 gives 450, and a
        // cross of 9 + 9 - 1 = 17 cells gives 1530.
        EXPECT_EQ(c->score, 5 * n * (n + 1));
        for (int i = 0; i < 81; ++i) {
            if (!expected.count(i)) {
                ASSERT_NE(BrickAt(i), nullptr) << "no brick at cell " << i;
                EXPECT_EQ(BrickAt(i)->value, 50) << i;
            }
        }
    }
}

// The hardest fit for the blast's size: it must stretch far enough to touch bodies in the far half
// of the neighbouring cells, yet stop short of the full squares one cell further out.
TEST_F(BrickTest, AnAreaBlastReachesTrianglesFacingAwayButNotTheRingBeyond) {
    // The bomb at row 4 slot 4; slots run towards -x, so slot 3 is to the right.
    // Each neighbour is the triangle whose body lies furthest from the bomb.
    std::map<int, CellDef> cells;
    for (int i = 0; i < 81; ++i) cells[i] = {1, 50};
    cells[Index(4, 4)] = {10, 1};
    cells[Index(5, 3)] = {5, 50};  // up-right: top-right
    cells[Index(5, 5)] = {6, 50};  // up-left: top-left
    cells[Index(3, 3)] = {4, 50};  // down-right: bottom-right
    cells[Index(3, 5)] = {3, 50};  // down-left: bottom-left
    cells[Index(4, 3)] = {5, 50};  // right
    cells[Index(4, 5)] = {3, 50};  // left
    cells[Index(5, 4)] = {6, 50};  // up
    cells[Index(3, 4)] = {4, 50};  // down
    OpenBoard(cells);
    ASSERT_NE(BrickAt(Index(4, 4)), nullptr) << "no brick at cell " << Index(4, 4);
    BrickAt(Index(4, 4))->TakeDamage();
    Step(6);
    std::set<int> expected;
    for (int r = 3; r <= 5; ++r)
        for (int s = 3; s <= 5; ++s) expected.insert(Index(r, s));
    // Comparing whole sets checks both sides at once: a triangle that was missed and a brick of
    // the outer ring that was taken would each fail.
    EXPECT_EQ(EmptiedCells(), expected);
}

TEST_F(BrickTest, ABombInABlastSetsOffItsOwnBlastWithoutAHit) {
    // An area bomb at 99 sits in a row bomb's row: the row blast takes it
    // whatever its number, and its own area blast follows.
    std::map<int, CellDef> cells;
    for (int i = 0; i < 81; ++i) cells[i] = {1, 50};
    cells[Index(4, 0)] = {7, 1};
    cells[Index(4, 6)] = {10, 99};
    OpenBoard(cells);
    ASSERT_NE(BrickAt(Index(4, 0)), nullptr) << "no brick at cell " << Index(4, 0);
    BrickAt(Index(4, 0))->TakeDamage();
    Step(6);
    std::set<int> expected;
    // The row gives 9 cells and the area round slot 6 adds three in row 3 and three in row 5, 15
    // in all. The set absorbs the overlap in row 4.
    for (int s = 0; s < 9; ++s) expected.insert(Index(4, s));
    for (int r = 3; r <= 5; ++r)
        for (int s = 5; s <= 7; ++s) expected.insert(Index(r, s));
    EXPECT_EQ(EmptiedCells(), expected);
    EXPECT_EQ(Number(Index(4, 6)), 99) << "destroyed by the blast, not hit down";
}

TEST_F(BrickTest, TheRemovalZoneTakesABrickWithoutScoreOrRecordChange) {
    // Taking a brick away is not breaking it: the object leaves the board, but its key and number
    // stay in the record, and there is no score and no burst.
    const int cell = Index(2, 2);
    PlayGameControll* c = OpenBoard({{cell, {1, 6}}, {Index(0, 0), {1, 6}}});
    GameObject* zone = GameObject::Create("TestRemoval");
    zone->SetLayer(scene::kLayerRemoval);
    zone->transform().SetPosition({CellPos(cell).x, CellPos(cell).y, 0});
    // Half a unit wide and centred on the cell, so the zone overlaps this brick alone; the one at
    // cell 0 must survive. As a trigger it detects the brick without pushing it.
    zone->AddComponent<BoxCollider2D>(Vector2{0.5f, 0.5f})->SetTrigger(true);
    Step(3);
    EXPECT_EQ(BrickAt(cell), nullptr);
    EXPECT_EQ(Key(cell), 1);
    EXPECT_EQ(Number(cell), 6);
    EXPECT_EQ(c->score, 0);
    EXPECT_EQ(ActiveCount(PoolerManager::Instance->brokenPooler), 0);
    EXPECT_NE(BrickAt(Index(0, 0)), nullptr);
}

TEST_F(BrickTest, ACellOutsideTheRecordIsLoggedAndTheHitStillCounts) {
    const int cell = Index(0, 0);
    OpenBoard({{cell, {1, 3}}});
    Item* brick = BrickAt(cell);
    ASSERT_NE(brick, nullptr) << "no brick at cell " << cell;
    // Set only after the lookup, since BrickAt finds bricks by `stt`. The record of this board has
    // 81 cells, so 500 lies past its end.
    brick->stt = 500;
    LogCapture log;
    brick->TakeDamage();
    EXPECT_EQ(brick->value, 2);
    EXPECT_TRUE(log.Contains("outside the level record"));
    // The brick drops to 2 but its old cell still says 3: the failed write must not land in some
    // other cell.
    EXPECT_EQ(Number(cell), 3);
}

}  // namespace
}  // namespace bv::test
