#pragma once
// The end-of-level panel, in its cleared or lost form: stars, the brick
// reward and its video bonus, best stars per level, and where each button
// leads (next level, replay, home).
#include <array>

#include "platform/engine/Behaviour.h"

namespace bv {

class Animator;
class EffectStar;
class GameObject;
class Image;
class Sprite;
class Text;

class ControlEndgame : public Behaviour {
public:
    GameObject* Win = nullptr;
    Text* Number_ = nullptr;
    GameObject* WatchVideo = nullptr;
    Text* WatchNumber = nullptr;
    static inline int score = 0;
    static inline bool win = false;
    Image* imgStatus = nullptr;
    Text* txtStage = nullptr;
    GameObject* butNext = nullptr;
    GameObject* butReplay = nullptr;
    const Sprite* spriteComplete = nullptr;
    const Sprite* spriteFail = nullptr;
    std::array<EffectStar*, 3> effectStar{};
    Animator* animStatus = nullptr;
    int unitStar = 0;

    void ButtonNext();
    void ButtonRetry();
    void ButtonClose();
    void WatchVideoAddBrick();
    // Records the best stars of the level and sends the win events; shows
    // nothing and credits nothing.
    static void SetEndGame();

    Routine AnimStar();
    Routine CallNewLevel(float time);
    Routine CallSceneMenu(float time);

    std::string_view TypeName() const override { return "ControlEndgame"; }

protected:
    void OnEnable() override;

private:
    // Board back to the origin and every pooled object home.
    static void ClearBoard();
};

}  // namespace bv
