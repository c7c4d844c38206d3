#pragma once
// One level button of the home map: the level number, a lock while the level
// is out of reach, the best stars earned, and a glow on the newest unlocked
// level. Pressing an unlocked one chooses the level and shows the loading panel.
#include <array>
#include <cstdint>
#include <string_view>

#include "platform/engine/Behaviour.h"

namespace bv {

class Button;
class GameObject;
class Image;
class Sprite;
class Text;

class SelectLevel : public Behaviour {
public:
    GameObject* panelLoading = nullptr;
    Text* txtLevel = nullptr;
    Image* imgLock = nullptr;
    std::array<Image*, 3> stars{};
    const Sprite* starOn = nullptr;
    const Sprite* starOff = nullptr;
    Button* button = nullptr;
    GameObject* effect = nullptr;

    // Highest unlocked level, copied from "b" when the home screen starts.
    static inline int32_t levelUnlock = 0;
    // Levels shipped, counted when the home screen starts (not a constant).
    static inline int32_t levelCount = 0;
    int32_t level = 0;

    // Shows this button as level `index`: number, lock, stars, highlight. The
    // button's object is renamed "Level<index>" so scripts can press it.
    void SetData(int index);
    // The press handler: button cue, levelPlaying = level, loading panel shown.
    void Level();

    // The level that carries the highlight: levelUnlock, or the last shipped
    // level once every level is won (levelUnlock beyond it).
    static int HighlightedLevel();
    // Stars shown for `index`: its stored best, kept to 0..3.
    static int StoredStars(int index);

    std::string_view TypeName() const override { return "SelectLevel"; }
};

}  // namespace bv
