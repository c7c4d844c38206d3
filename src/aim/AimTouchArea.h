#pragma once
// The play area's touch handler: a pointer area behind the play screen's UI
// that forwards press, drag, release and exit to the controller's aim. The
// controller reads the touch point itself (through the main camera).
#include "platform/engine/Behaviour.h"

namespace bv {

class PlayGameControll;
class PointerArea;

class AimTouchArea : public Behaviour {
public:
    // Builds the full-screen touch area on its own canvas, below every other
    // canvas so buttons, the slider and open panels take their touches first.
    static AimTouchArea* Create(PlayGameControll& controller);
    // The canvas sort order of the touch area (below the play HUD's 0).
    static constexpr int kSortOrder = -10;

    PlayGameControll* controller = nullptr;
    PointerArea* area = nullptr;

    std::string_view TypeName() const override { return "AimTouchArea"; }

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    enum class Gesture { Down, Drag, Up, Exit };
    void Forward(Gesture g);
};

}  // namespace bv
