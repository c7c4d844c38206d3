#pragma once
// A render fixture with a canvas: at 540x960 one reference pixel is half a
// screen pixel, and canvas (0, 0) is the screen's centre (270, 480).
#include <string>
#include <vector>

#include "platform/render/RenderFixture.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/UIRect.h"

namespace bv::test {

class UIFixture : public RenderFixture {
protected:
    void SetUp() override {
        RenderFixture::SetUp();
        canvas = GameObject::Create("Canvas")->AddComponent<Canvas>();
    }
    Transform* root() { return &canvas->transform(); }
    void Pointer(PointerPhase phase, Vector2 screen) {
        InputEvent e;
        e.phase = phase;
        e.position = screen;
        Runtime::Get().QueueInput(e);
        Step();
    }
    // Canvas point (reference pixels, y up) to logical screen pixels.
    static Vector2 At(float x, float y) { return {270 + x * 0.5f, 480 - y * 0.5f}; }

    Canvas* canvas = nullptr;
    std::vector<std::string> calls;
};

}  // namespace bv::test
