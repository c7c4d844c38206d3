#pragma once
// A booted runtime with a headless 540x960 display and a main camera showing
// 16 world units vertically (60 pixels per unit, origin at the frame centre).
#include <gtest/gtest.h>

#include "platform/engine/GameObject.h"
#include "platform/engine/Runtime.h"
#include "support/TempDataDir.h"
#include "platform/render/Camera.h"
#include "platform/render/Display.h"
#include "platform/render/Screen.h"

namespace bv::test {

class RenderFixture : public ::testing::Test {
protected:
    static constexpr float kStep = 1.0f / 60.0f;

    void SetUp() override {
        RuntimeConfig cfg;
        cfg.headless = true;
        cfg.seed = 7;
        cfg.dataDir = dir_.Path();
        Runtime::Get().Boot(cfg);
        ASSERT_TRUE(Display::Open(DisplayConfig{}));
        camera = GameObject::Create("Main Camera")->AddComponent<Camera>();
        camera->orthographicSize = 8.0f;
    }
    void TearDown() override {
        Display::Close();
        Runtime::Get().Reset();
        Screen::SetLogicalSize(540, 960);
    }
    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) Runtime::Get().Frame(kStep);
    }
    static bool Lit(Color c) { return c.r > 0.5f; }

    TempDataDir dir_;
    Camera* camera = nullptr;
};

}  // namespace bv::test
