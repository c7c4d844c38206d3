#pragma once
// The window (or, headless, an off-screen software surface) the game draws
// into, and the source of SDL input. One display per process.
//
//   Display::Open({.headless = false});   // after Runtime::Boot
//   while (!Runtime::Get().quitRequested()) {
//       Display::PollEvents();            // queues pointer, back key, quit, focus
//       Runtime::Get().Frame(dt);         // draws (and presents) at its end
//   }
//   Display::Close();                     // before Runtime::Reset
//
// The frame is 540x960 logical pixels by default (Screen); a resized window
// is laid out again for its new shape (FitLogical). Headless, nothing is drawn during frames
// unless drawEveryFrame is set, so runs without screenshots never decode a
// sprite; Capture and SaveScreenshot draw the current scene on demand.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/engine/Math.h"

namespace bv {

class RenderDevice;

struct DisplayConfig {
    bool headless = true;
    int width = 540;   // window (or off-screen frame) pixels
    int height = 960;
    // The logical frame the game lays out in; 0 = the window's size. A smaller
    // logical frame of another shape is drawn centred with black bars.
    int logicalWidth = 0;
    int logicalHeight = 0;
    std::string title = "Brick Volley";
    bool drawEveryFrame = false;  // headless only: draw at the end of every frame
};

// A frame read back from the display, 8-bit RGBA, rows top to bottom.
struct FrameImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;

    bool empty() const { return rgba.empty(); }
    Color At(int x, int y) const;
    // Pixels for which pred(colour) holds.
    template <class Pred>
    int Count(Pred pred) const {
        int n = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) n += pred(At(x, y)) ? 1 : 0;
        return n;
    }
};

class Display {
public:
    // Opens the window or the off-screen surface and starts drawing at the end
    // of each runtime frame. Returns false (logged) when it cannot; opening
    // while open closes the old display first.
    // Whether a window can be shown here: an X11 or Wayland display named in
    // the environment (SDL_VIDEODRIVER=dummy says no, =offscreen yes), or the page of a browser.
    static bool Available();
    static bool Open(const DisplayConfig& config);
    static void Close();
    static bool isOpen();
    static bool headless();

    // Turns pending SDL events into runtime input. Windowed only; headless
    // input comes from scripts and tests.
    static void PollEvents();
    // True while the window is minimised or hidden (the runtime is then
    // suspended by the Visible event PollEvents queued).
    static bool hidden();
    // Sleeps until an event is pending or `milliseconds` pass: the main loop
    // idles with it while the window is hidden. Windowed only.
    static void WaitForEvent(int milliseconds);

    // Draws the current scene into the frame without presenting it.
    static void DrawFrame();
    // Draws and reads the frame back (empty when no display is open). In a
    // window the image has the window's pixel size.
    static FrameImage Capture();
    // Draws the frame and writes it as a PNG. False (logged) on failure.
    static bool SaveScreenshot(const std::filesystem::path& file);

    // The logical frame for a window of w x h pixels: the window itself when
    // it is 9:16 or narrower (a tall phone lays out on its own shape), else a
    // 9:16 frame as tall as the window, drawn with bars at its sides.
    static void FitLogical(int w, int h, int& logicalWidth, int& logicalHeight);
    // Resizes the window (headless: the off-screen frame) to w x h pixels;
    // the logical frame follows the FitLogical rule, as when the player
    // resizes the window. False (logged) for a size that cannot be.
    static bool Resize(int w, int h);

    // The drawing device while open, else null. Do not keep it past Close().
    static RenderDevice* device();
    static uint64_t framesDrawn();
};

}  // namespace bv
