#pragma once
// Boots the runtime headless with a fresh data folder, a fixed seed and a set
// clock; steps frames and feeds input the way a player (or a script) would.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "platform/engine/Math.h"
#include "support/TempDataDir.h"

namespace bv::test {

// A temporary folder removed when the object goes.
using TempDir = TempDataDir;

class RuntimeFixture : public ::testing::Test {
protected:
    static constexpr float kFrame = 1.0f / 60.0f;
    static constexpr int kDefaultFrameCap = 3600;

    void SetUp() override;
    void TearDown() override;

    // Runs n frames of 1/60 s.
    void Step(int frames = 1);
    // Runs frames until pred holds, at most maxFrames; returns whether it held.
    bool StepUntil(const std::function<bool()>& pred, int maxFrames = kDefaultFrameCap);
    // Runs frames until `seconds` of unscaled time have passed.
    void StepSeconds(float seconds);

    // Input for the next frame. World units go through the main camera.
    void PointerDown(Vector2 world);
    void PointerDrag(Vector2 world);
    void PointerUp(Vector2 world);
    void PointerDownScreen(Vector2 pixels);
    void PointerDragScreen(Vector2 pixels);
    void PointerUpScreen(Vector2 pixels);
    void Click(const std::string& objectName);
    void BackKey();
    void SetSlider(float value);

    const std::filesystem::path& dataDir() const { return data_->path(); }
    uint64_t seed = 1234;

private:
    std::unique_ptr<TempDir> data_;
};

}  // namespace bv::test
