// Grid geometry, placing cells from the pools, and the score and stars.
#include <algorithm>
#include <array>
#include <initializer_list>
#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "actors/BallControll.h"
#include "actors/DestroyOnself.h"
#include "actors/EffectStar.h"
#include "actors/Item.h"
#include "actors/ItemLaser.h"
#include "actors/ItemPlusBall.h"
#include "actors/ItemXoay.h"
#include "actors/ObjectPooler.h"
#include "actors/PoolerManager.h"
#include "board/PlayGameControll.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Resources.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/Saturating.h"
#include "platform/engine/Time.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/render/Renderer2D.h"
#include "platform/ui/Image.h"
#include "turn/EndlessRun.h"

namespace bv {
namespace {

ObjectPooler* PoolForCode(int code) {
    PoolerManager* m = PoolerManager::Instance;
    if (!m) return nullptr;
    switch (code) {
        case 1:
        case 2: return m->squarePooler;
        case 3: return m->triangleBottomLeftPooler;
        case 4: return m->triagleBottomRightPooler;
        case 5: return m->triagleTopRightPooler;
        case 6: return m->triagleTopLeftPooler;
        case 7: return m->squareHorizontalBomPooler;
        case 8: return m->squareVerticalBomPooler;
        case 9: return m->squareCrossBomPooler;
        case 10: return m->squareSquareBomPooler;
        case 18: return m->laserHorizontalPooler;
        case 19: return m->laserVerticalPooler;
        case 20: return m->laserCrossPooler;
        case 21: return m->plusBallPooler;
        case 24: return m->xoayPooler;
        default: return nullptr;
    }
}

// Doubled numbers that did not fit since the last report: a damaged board can
// hold one in every cell, and one line per cell would bury the log.
struct Overflows {
    int count = 0;
    int firstCell = 0;
    int firstNumber = 0;
    int firstTaken = 0;
} overflows;

// Code 2 shows twice its number; a number past half the integer range stays
// at the largest one a brick can hold.
int DoubledNumber(int number, int cell) {
    const int doubled = SaturatingMul(number, 2);
    if (doubled != 2 * static_cast<long long>(number) && overflows.count++ == 0)
        overflows = {1, cell, number, doubled};
    return doubled;
}

}  // namespace

void PlayGameControll::ReportDoubledNumbers() {
    if (overflows.count == 0) return;
    const int more = overflows.count - 1;
    Log::Warning("LEVEL", "cell " + std::to_string(overflows.firstCell) + ": doubled number " +
                              std::to_string(overflows.firstNumber) + " does not fit; the brick takes " +
                              std::to_string(overflows.firstTaken) +
                              (more > 0 ? " (and " + std::to_string(more) + " more cell" + (more == 1 ? "" : "s") +
                                              " like it)"
                                        : std::string()));
    overflows = {};
}

void PlayGameControll::GetPositionSpawnItem() {
    positionSpawnItem.clear();
    for (int r = 0; r < 9; ++r)
        for (int k = 0; k < 9; ++k)
            positionSpawnItem.push_back({Xstart - k * (Xspace + 1), Ystart + r * (Yspace + 1)});
}

bool PlayGameControll::SpawnCell(int index, Vector2 position) {
    if (!keysDim || index < 0 || index >= static_cast<int>(keysDim->size())) return false;
    const int code = (*keysDim)[static_cast<size_t>(index)];
    ObjectPooler* pool = PoolForCode(code);
    if (!pool) return false;
    GameObject* go = pool->GetPooledObject();
    go->transform().SetPosition({position.x, position.y, 0});
    if (code <= 10) {
        const int number = valuesDim && index < static_cast<int>(valuesDim->size())
                               ? (*valuesDim)[static_cast<size_t>(index)] : 0;
        if (auto* item = go->GetComponent<Item>()) {
            item->value = code == 2 ? DoubledNumber(number, index) : number;
            item->stt = index;
        }
    } else if (auto* laser = go->GetComponent<ItemLaser>()) {
        laser->stt = index;
    } else if (auto* plus = go->GetComponent<ItemPlusBall>()) {
        plus->stt = index;
    } else if (auto* xoay = go->GetComponent<ItemXoay>()) {
        xoay->stt = index;
    }
    go->SetActive(true);
    return true;
}

void PlayGameControll::ReservePools() {
    PoolerManager* m = PoolerManager::Instance;
    if (!m || !keysDim) return;
    // Ten rows: a full board of nine and the row coming in.
    constexpr size_t kRowCells = 9, kWindowCells = 10 * kRowCells;
    // More than this many copies of one kind would be a level no board shows.
    constexpr int kMostCopies = 1024;
    // Turns an endless run's pools and lists are made for at its start.
    constexpr int kEndlessTurnsAhead = 120;
    const std::vector<int>& codes = *keysDim;
    // The most cells of each code (0..kCodes-1) the board holds at once.
    constexpr int kCodes = 32;
    std::array<int, kCodes> most{};
    int plusBalls = 0;
    for (int code : codes) plusBalls += PoolForCode(code) == m->plusBallPooler ? 1 : 0;
    for (size_t start = 0; start < codes.size(); start += kRowCells) {
        std::array<int, kCodes> window{};
        for (size_t i = start; i < std::min(codes.size(), start + kWindowCells); ++i)
            if (codes[i] >= 0 && codes[i] < kCodes) ++window[static_cast<size_t>(codes[i])];
        for (size_t c = 0; c < kCodes; ++c) most[c] = std::max(most[c], window[c]);
        if (codes.size() <= kWindowCells) break;
    }
    // An endless run has no level text ahead: its board is as full as its
    // rows can make it (up to seven bricks, a ball and a laser a row), and a
    // ball comes with every row, for as many turns as a long run lasts.
    const bool endless = EndlessRun::Active();
    if (endless) {
        constexpr int kRows = static_cast<int>(kWindowCells / kRowCells);
        for (int c : {1, 2, 7, 8, 9, 10}) most[static_cast<size_t>(c)] = std::max(most[static_cast<size_t>(c)], 7 * kRows);
        for (int c : {18, 19, 20, 21}) most[static_cast<size_t>(c)] = std::max(most[static_cast<size_t>(c)], kRows);
        plusBalls = SaturatingAdd(plusBalls, kEndlessTurnsAhead);
    }
    auto cells = [&most](std::initializer_list<int> of) {
        int n = 0;
        for (int c : of) n += most[static_cast<size_t>(c)];
        return n;
    };
    // Pools shared by several codes (plain and doubled squares) take their sum.
    std::vector<std::pair<ObjectPooler*, int>> need;
    auto want = [&need](ObjectPooler* pool, int count) {
        if (!pool || count <= 0) return;
        auto it = std::find_if(need.begin(), need.end(), [pool](const auto& p) { return p.first == pool; });
        if (it == need.end()) need.push_back({pool, count});
        else it->second += count;
    };
    for (int c = 0; c < kCodes; ++c) want(PoolForCode(c), most[static_cast<size_t>(c)]);
    // Every ball the level can give (its own, the plus-ball items', the
    // add-balls reward's), times the balls skill's multiple for its volley,
    // and the physics worlds such a volley spreads over.
    const int balls = std::min(
        SaturatingMul(std::max(2, tempAddBall), SaturatingAdd(SaturatingAdd(totalBall, plusBalls), std::max(0, addBallNum))),
        kMostCopies);
    // What the bricks show while the volley runs, made now rather than when a
    // pool first runs dry mid-volley: one flash per brick (a brick restarts its
    // own), one burst per brick that breaks, one blast per bomb, and a beam
    // for every ball that enters a laser within a beam's short life.
    const int squares = cells({1, 2, 7, 8, 9, 10}), bricks = squares + cells({3, 4, 5, 6});
    want(m->effectTouchSquarePooler, squares);
    want(m->effectTouchTgblPlooer, cells({3}));
    want(m->effectTouchTgbrPooler, cells({4}));
    want(m->effectTouchTgtrPooler, cells({5}));
    want(m->effectTouchTgtlPlooer, cells({6}));
    want(m->brokenPooler, bricks);
    want(m->effectBoomHorizontalPooler, cells({7, 9}));
    want(m->effectBoomVerticalPooler, cells({8, 9}));
    want(m->effectBoomSquarePooler, cells({10}));
    // A beam lives 0.3 s: a ball crosses a few lasers in that time at most.
    constexpr int kLasersCrossed = 3;
    const int rowBeams = std::min(SaturatingMul(std::min(cells({18, 20}), kLasersCrossed), balls), kMostCopies);
    const int columnBeams = std::min(SaturatingMul(std::min(cells({19, 20}), kLasersCrossed), balls), kMostCopies);
    want(m->effectLazerHorizontalPooler, rowBeams);
    want(m->effectLazerVerticalPooler, columnBeams);
    for (const auto& [pool, count] : need) pool->Reserve(std::min(count, kMostCopies));
    if (m->ballPooler) {
        m->ballPooler->Reserve(balls);
        // Every ball of such a volley may glide home at once.
        BallControll* ball = nullptr;
        for (GameObject* go : m->ballPooler->PooledObjects)
            if ((ball = go->GetComponent<BallControll>())) break;
        if (ball) ReserveRoutineFramesOf(static_cast<size_t>(balls), [ball] { return ball->MoveEnd(); });
        // Each ball in flight answers these two; whoever else listens keeps their place.
        eventX2.Reserve(static_cast<size_t>(balls + eventX2.SubscriberCount()));
        eventBallComeBack.Reserve(static_cast<size_t>(balls + eventBallComeBack.SubscriberCount()));
    }
    // Lasers and spinners on the board answer the end of a turn.
    BallControll::eventEndTurn.Reserve(
        static_cast<size_t>(cells({18, 19, 20, 24}) + BallControll::eventEndTurn.SubscriberCount()) + kRowCells);
    // The ball count's bursts: one as balls are added, one as the balls skill ends.
    if (Resources::HasTemplate("Prefabs/Stars")) KeepCopies(starBursts, "Prefabs/Stars", nullptr, 2);
    // Every object now made (the pools' copies among them) may show at once,
    // a brick with its number: two renderers each at most.
    Renderer2D::ReserveEnabled(2 * static_cast<size_t>(std::max(0, Runtime::Get().liveObjectCount())));
    PhysicsWorld& physics = Runtime::Get().physics();
    // Every body of the main world that is not a ball is mirrored in each
    // world: the fullest rows' bricks and items, the walls, and the beams and
    // blasts out at once.
    constexpr int kWalls = 16;
    const int strikes = std::min(rowBeams + columnBeams + cells({7, 8, 9, 10}) * 2, 4 * kMostCopies);
    // (PhysicsWorld::SpreadBalls(balls) here would also spread such a volley
    // evenly over its worlds, about 1.5 x faster on two cores; it changes
    // seeded games, and with it levels 177 and 198 need the continue on two
    // seeds in four. Off until those levels are tuned for it.)
    physics.ReserveShards(balls, bricks + cells({18, 19, 20, 21, 24}) + strikes + kWalls);
    // The overlap pass's lists: every trigger on the board at once (the cells'
    // items, beams, blasts and a few of the screen's own), and what they can
    // meet: a beam or blast spans a row or column of bricks, an item the balls.
    const int items = cells({18, 19, 20, 21, 24});
    const int blasts = cells({7, 8, 9, 10}) * 2;  // a cross bomb shows two
    constexpr int kScreenTriggers = 16;
    const size_t triggers = static_cast<size_t>(kWindowCells) + static_cast<size_t>(rowBeams + columnBeams + blasts) +
                            kScreenTriggers;
    const size_t pairs = static_cast<size_t>(rowBeams + columnBeams + blasts) * (kRowCells + 1) +
                         static_cast<size_t>(balls) * static_cast<size_t>(items + 4) + kWindowCells * 4;
    physics.ReserveTriggers(triggers, pairs);
}

void PlayGameControll::SpawnItemFirst() {
    const int cells = keysDim ? static_cast<int>(keysDim->size()) : 0;
    loaded = std::min(cells, 81);
    for (int i = 0; i < loaded; ++i) SpawnCell(i, positionSpawnItem[static_cast<size_t>(i)]);
    ReportDoubledNumbers();
}

void PlayGameControll::CalculateMaxScore() {
    switch (levelPlaying) {
        case 1: maxScore = 30; return;
        case 2: maxScore = 60; return;
        case 3: maxScore = 270; return;
        case 4: maxScore = 550; return;
        case 5: maxScore = 780; return;
        default: break;
    }
    if (levelPlaying <= 0) {
        maxScore = 0;
        return;
    }
    const double x = totalBricks * 0.5 + 2;
    const int k = static_cast<int>(std::ceil(x));
    maxScore = 5 * k * (k + 1);
}

void PlayGameControll::CalculateScore() {
    // Held at the integer limit: a score saved near it must not wrap negative.
    if (AddOverflows(score, baseScore) && score != std::numeric_limits<int>::max())
        Log::Warning("SCORE", "score " + std::to_string(score) + " reaches the integer limit; it stays there");
    score = SaturatingAdd(score, baseScore);
    baseScore = SaturatingAdd(baseScore, 10);
    SetStar();
}

void PlayGameControll::SetStar() {
    if (EndlessRun::Active()) return;  // a run scores, it earns no stars
    // A level with no maximum would divide by zero; its bar stays empty.
    ratioScore = maxScore != 0 ? static_cast<float>(score) / static_cast<float>(maxScore) : 0.0f;
    if (score == 0) {
        for (EffectStar* s : {effectStar1, effectStar2, effectStar3})
            if (s) s->Reset();
        setFillAmountOneStar = 0;
    }
    if (score >= 10 && star <= 0) {
        StarNum = 1;
        if (effectStar1) effectStar1->Win();
        setFillAmountOneStar = 0.05f;
        if (imgRunStar) imgRunStar->fillAmount = 0.05f;
        star = 1;
    }
    // 70 % in whole numbers: 0.7 has no exact double, and 360 * 0.7 falls just under 252.
    const auto twoStars = static_cast<long long>(maxScore) * 7 / 10;
    if (score >= twoStars && star <= 1) {
        StarNum = 2;
        if (effectStar2) effectStar2->Win();
        star = 2;
        StartRoutine(RunLineStar());
    }
    if (score >= maxScore && star <= 2) {
        StarNum = 3;
        if (effectStar3) effectStar3->Win();
        star = 3;
    }
    StartRoutine(RunLineStar());
}

Routine PlayGameControll::RunLineStar() {
    if (!(ratioScore > setFillAmountOneStar) || !imgRunStar) co_return;
    for (;;) {
        float fill = imgRunStar->fillAmount;
        if (fill == ratioScore) co_return;
        const float t = std::clamp(Time::deltaTime(), 0.0f, 1.0f);
        imgRunStar->fillAmount = std::clamp(fill + (ratioScore - fill) * t, 0.0f, 1.0f);
        // Once the bar is as full as it can be, there is nothing left to move;
        // while game time stands still (pause, a full-screen advert) it waits.
        if (imgRunStar->fillAmount == fill && t > 0) co_return;
        co_await NextFrame();
    }
}

}  // namespace bv
