/*
 * Creates a child object with a pool for each table entry and publishes the pools through pointer
 * members. Awake keeps one instance across scene loads, fills the pools in table order and leaves
 * the ball pool to the skin step, which runs last. A later skin change puts a new ball pool in
 * place of the current one. A board reset switches off the copies in every child pool, replaced
 * ball pools included.
 */
#include "actors/PoolerManager.h"

#include "actors/ObjectPooler.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Resources.h"
#include "platform/engine/SingleInstance.h"
#include "profile/AppInitInfo.h"

namespace bv {
namespace {

// Position carries the meaning: skin 1 reads the first entry and skin 15 the last, so reordering
// changes what a skin number shows. The length must agree with the upper bound in SkinPath.
constexpr std::array<std::string_view, 15> kSkins = {
    "Skin/ball",        "Skin/Baseball",   "Skin/Billiard Ball", "Skin/Bowling Ball", "Skin/Tennis Ball",
    "Skin/Volleyball",  "Skin/Football",   "Skin/Soccer Ball",   "Skin/basketball",   "Skin/Master Ball",
    "Skin/Bear",        "Skin/Panda",      "Skin/Watermelon",    "Skin/Santa Claus",  "Skin/Shield"};

// Ties a pool member to a string that serves as the child object's name and also, through
// TemplatePath, selects the template. Changing a string therefore changes what the pool copies.
struct PoolSlot {
    ObjectPooler* PoolerManager::*field;
    std::string_view name;
};

// The creation order of the pools; note the bottom-right flash's object name.
constexpr PoolSlot kPools[] = {
    {&PoolerManager::effectTouchTgtrPooler, "effectTouchTgtrPooler"},
    {&PoolerManager::effectTouchTgtlPlooer, "effectTouchTgtlPlooer"},
    {&PoolerManager::effectTouchTgbrPooler, "effectTouchTgbtPooler"},
    {&PoolerManager::effectTouchTgblPlooer, "effectTouchTgblPlooer"},
    {&PoolerManager::effectTouchSquarePooler, "effectTouchSquarePooler"},
    {&PoolerManager::effectStartPooler, "effectStartPooler"},
    {&PoolerManager::effectPlusBallPooler, "effectPlusBallPooler"},
    {&PoolerManager::brokenPooler, "brokenPooler"},
    {&PoolerManager::effectLazerVerticalPooler, "effectLazerVerticalPooler"},
    {&PoolerManager::effectLazerHorizontalPooler, "effectLazerHorizontalPooler"},
    {&PoolerManager::effectBoomSquarePooler, "effectBoomSquarePooler"},
    {&PoolerManager::effectBoomVerticalPooler, "effectBoomVerticalPooler"},
    {&PoolerManager::effectBoomHorizontalPooler, "effectBoomHorizontalPooler"},
    {&PoolerManager::xoayPooler, "xoayPooler"},
    {&PoolerManager::plusBallPooler, "plusBallPooler"},
    {&PoolerManager::laserCrossPooler, "laserCrossPooler"},
    {&PoolerManager::laserVerticalPooler, "laserVerticalPooler"},
    {&PoolerManager::laserHorizontalPooler, "laserHorizontalPooler"},
    {&PoolerManager::squarePooler, "squarePooler"},
    {&PoolerManager::ballPooler, "ballPooler"},
    {&PoolerManager::triangleBottomLeftPooler, "triangleBottomLeftPooler"},
    {&PoolerManager::triagleBottomRightPooler, "triagleBottomRightPooler"},
    {&PoolerManager::triagleTopLeftPooler, "triagleTopLeftPooler"},
    {&PoolerManager::triagleTopRightPooler, "triagleTopRightPooler"},
    {&PoolerManager::squareHorizontalBomPooler, "squareHorizontalBomPooler"},
    {&PoolerManager::squareVerticalBomPooler, "squareVerticalBomPooler"},
    {&PoolerManager::squareCrossBomPooler, "squareCrossBomPooler"},
    {&PoolerManager::squareSquareBomPooler, "squareSquareBomPooler"},
};

}  // namespace

std::string_view PoolerManager::SkinPath(int skin) {
    // An empty result means no such skin; ChangeBallSkin takes it as the signal to keep the
    // current pool. The check also keeps the index below within 0 to 14.
    if (skin < 1 || skin > 15) return {};
    return kSkins[static_cast<size_t>(skin - 1)];
}

std::string PoolerManager::TemplatePath(std::string_view poolName) { return "Templates/" + std::string(poolName); }

void PoolerManager::Awake() {
    // A second manager destroys its own object and returns before it builds any pools, so the
    // first one and its lent copies stay in use.
    if (Instance && Instance != this) {
        GameObject::Destroy(&gameObject());
        return;
    }
    Instance = this;
    GameObject::DontDestroyOnLoad(&gameObject());
    if (initialised_) return;
    initialised_ = true;
    for (const PoolSlot& slot : kPools) {
        // A member that is already set is kept as it is and not filled here.
        if (this->*slot.field) continue;
        GameObject* go = GameObject::Create(slot.name, true, &transform());
        auto* pool = go->AddComponent<ObjectPooler>();
        this->*slot.field = pool;
        if (slot.field == &PoolerManager::ballPooler) continue;  // built by the skin step
        // The path must be set before Initialize, which makes its copies from it; with an empty
        // path the pool would fill with plain objects.
        pool->PooledObject = TemplatePath(slot.name);
        pool->Initialize();
    }
    ChangeBallSkin();
}

void PoolerManager::OnDestroy() { ReleaseInstance(Instance, this); }

void PoolerManager::ChangeBallSkin() {
    std::string_view path = SkinPath(AppInitInfo::skin);
    if (path.empty()) {
        Log::Warning("POOLS", "skin " + std::to_string(AppInitInfo::skin) + " is not 1 to 15; ball pool unchanged");
        return;
    }
    SetSprite(Resources::LoadSprite(path));
}

void PoolerManager::SetSprite(const Sprite* sprite) {
    // The old ball pool is forgotten: its copies stay, but are never lent again.
    GameObject* go = GameObject::Create("ballPooler", true, &transform());
    auto* pool = go->AddComponent<ObjectPooler>();
    ballSprite = sprite;
    // Each skin uses the same ball template; what differs between skins is ballSprite.
    pool->PooledObject = TemplatePath("ballPooler");
    ballPooler = pool;
    pool->Initialize();
}

void PoolerManager::ResetBoard() {
    OffAllObject();
    transform().SetPosition({0, 0, 0});
}

void PoolerManager::OffAllObject() {
    // Goes through the child objects and not the pointer members, because a replaced ball pool is
    // no longer reachable by pointer yet may still have active balls.
    for (Transform* child : transform().children())
        if (auto* pool = child->gameObject().GetComponent<ObjectPooler>()) pool->DisableAllObject();
}

}  // namespace bv
