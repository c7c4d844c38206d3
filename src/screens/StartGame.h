#pragma once
// The home screen's controller: reads the unlocked level when the screen is
// built, places the level map on the newest level, and answers the home
// buttons (quit, more games, rate, classic mode).
#include <functional>
#include <string>
#include <string_view>

#include "platform/engine/Behaviour.h"

namespace bv {

class GameObject;
class RecyclingScrollList;

class StartGame : public Behaviour {
public:
    // Opened by the more-games button (scene data).
    std::string urlMoregame;
    GameObject* panelOutGame = nullptr;
    GameObject* panelLoading = nullptr;
    // The level map list; MoveLevelPlaying() scrolls it.
    RecyclingScrollList* levelList = nullptr;

    // What the classic button opens after its cue; empty until a mode is wired.
    static inline std::function<void()> classicMode;

    void ButtonOutGame();
    void ButtonShop();
    void ButtonBall();
    void ButtonClassic();
    void ButtonMoreGame();
    void ButtonRate();

    // Scrolls the map so the row of the newest unlocked level shows near the
    // top: content position = row height × (b div 5 − 1), kept inside the list.
    void MoveLevelPlaying();
    // The position MoveLevelPlaying asks for, before the list keeps it in range.
    static float MoveLevelPlayingPosition(int b, float rowHeight);

    std::string_view TypeName() const override { return "StartGame"; }

protected:
    void Awake() override;
};

}  // namespace bv
