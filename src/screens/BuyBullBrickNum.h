#pragma once
// The skin shop panel's brick counter and close button; sits on the panel's
// root, so closing deactivates the whole panel.
#include <cstdint>
#include <string_view>

#include "platform/engine/Behaviour.h"

namespace bv {

class Button;
class Text;

class BuyBullBrickNum : public Behaviour {
public:
    // Shows the brick balance in decimal.
    Text* num = nullptr;
    Button* close = nullptr;
    // Set by a purchase: the counter redraws on its next frame.
    static inline bool updateNum = false;

    void ShowNum();
    void Close();

    std::string_view TypeName() const override { return "BuyBullBrickNum"; }

protected:
    void OnEnable() override;
    void Start() override;
    void Update() override;

private:
    uint64_t drawnFor_ = 0;  // the refresh request last drawn
};

}  // namespace bv
