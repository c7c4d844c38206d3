#pragma once
// The size of the logical frame the game draws into, in pixels (y down). The
// display sets it when it opens; tests may set it to try other phone shapes.
namespace bv {

class Screen {
public:
    // The layout every screen is designed for (portrait 9:16).
    static constexpr int kReferenceWidth = 1080;
    static constexpr int kReferenceHeight = 1920;
    static constexpr float kReferenceAspect = 1080.0f / 1920.0f;  // 0.5625

    static int width() { return width_; }
    static int height() { return height_; }
    // Width over height of the logical frame.
    static float aspect() { return static_cast<float>(width_) / static_cast<float>(height_); }

    // Sets the logical frame size; non-positive sizes are refused (logged).
    static void SetLogicalSize(int w, int h);
    // Counts the size changes: a screen laid out for one count lays itself
    // out again when it moves on (a resized window is a new screen).
    static unsigned changes() { return changes_; }
    // The game's full-screen resolution request. The desktop window keeps its
    // own size, so the request is only logged.
    static void SetResolution(int w, int h, bool fullscreen);

private:
    static inline int width_ = 540;
    static inline int height_ = 960;
    static inline unsigned changes_ = 0;
};

}  // namespace bv
