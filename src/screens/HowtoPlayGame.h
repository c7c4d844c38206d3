#pragma once
// The nine-page tutorial opened from the pause panel: one picture per page,
// "n/9" under it, previous and next buttons that hide at either end.
#include "platform/engine/Behaviour.h"

namespace bv {

class GameObject;
class Image;
class Sprite;
class Text;

class HowtoPlayGame : public Behaviour {
public:
    static constexpr int kPages = 9;

    Image* imgSlide = nullptr;
    Text* text = nullptr;
    GameObject* butPrevious = nullptr;
    GameObject* butNext = nullptr;
    const Sprite* tut1 = nullptr;
    const Sprite* tut2 = nullptr;
    const Sprite* tut3 = nullptr;
    const Sprite* tut4 = nullptr;
    const Sprite* tut5 = nullptr;
    const Sprite* tut6 = nullptr;
    const Sprite* tut7 = nullptr;
    const Sprite* tut8 = nullptr;
    const Sprite* tut9 = nullptr;
    int state = 1;  // the page shown, 1 to 9

    void ButNext();
    void ButPrevious();
    void ButClose();

    // The sprite of page 1..9; null outside.
    const Sprite* Page(int page) const;

    std::string_view TypeName() const override { return "HowtoPlayGame"; }

protected:
    void OnEnable() override;

private:
    void ShowPage();
};

}  // namespace bv
