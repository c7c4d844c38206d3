#pragma once
// Owns the 28 pools of the play screen. Its object is the board root
// "ObjectPooling": it survives scene changes, and moving it moves every
// pooled object.
#include <array>
#include <string_view>

#include "platform/engine/Behaviour.h"

namespace bv {

class ObjectPooler;
class Sprite;

class PoolerManager : public Behaviour {
public:
    static inline PoolerManager* Instance = nullptr;

    ObjectPooler* effectTouchTgtrPooler = nullptr;
    ObjectPooler* effectTouchTgtlPlooer = nullptr;
    ObjectPooler* effectTouchTgbrPooler = nullptr;
    ObjectPooler* effectTouchTgblPlooer = nullptr;
    ObjectPooler* effectTouchSquarePooler = nullptr;
    ObjectPooler* effectStartPooler = nullptr;
    ObjectPooler* effectPlusBallPooler = nullptr;
    ObjectPooler* brokenPooler = nullptr;
    ObjectPooler* effectLazerVerticalPooler = nullptr;
    ObjectPooler* effectLazerHorizontalPooler = nullptr;
    ObjectPooler* effectBoomSquarePooler = nullptr;
    ObjectPooler* effectBoomVerticalPooler = nullptr;
    ObjectPooler* effectBoomHorizontalPooler = nullptr;
    ObjectPooler* xoayPooler = nullptr;
    ObjectPooler* plusBallPooler = nullptr;
    ObjectPooler* laserCrossPooler = nullptr;
    ObjectPooler* laserVerticalPooler = nullptr;
    ObjectPooler* laserHorizontalPooler = nullptr;
    ObjectPooler* squarePooler = nullptr;
    ObjectPooler* ballPooler = nullptr;
    ObjectPooler* triangleBottomLeftPooler = nullptr;
    ObjectPooler* triagleBottomRightPooler = nullptr;
    ObjectPooler* triagleTopLeftPooler = nullptr;
    ObjectPooler* triagleTopRightPooler = nullptr;
    ObjectPooler* squareHorizontalBomPooler = nullptr;
    ObjectPooler* squareVerticalBomPooler = nullptr;
    ObjectPooler* squareCrossBomPooler = nullptr;
    ObjectPooler* squareSquareBomPooler = nullptr;

    // The ball template's sprite; every ball copied from now on carries it.
    static inline const Sprite* ballSprite = nullptr;

    void ChangeBallSkin();
    void SetSprite(const Sprite* sprite);
    void OffAllObject();
    // Every pooled object home and the board root back at the origin: what
    // leaving or restarting a level does before the next one is built.
    void ResetBoard();

    // The 15 skin sprites by skin number (1-based); empty outside 1..15.
    static std::string_view SkinPath(int skin);
    // Template path of each pool kind, by pool object name.
    static std::string TemplatePath(std::string_view poolName);

    std::string_view TypeName() const override { return "PoolerManager"; }

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    bool initialised_ = false;
};

}  // namespace bv
