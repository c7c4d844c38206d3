#include "platform/render/Display.h"
#include "platform/render/SdlInput.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Runtime.h"
#include "platform/render/Camera.h"
#include "platform/render/RenderDevice.h"
#include "platform/render/Renderer2D.h"
#include "platform/render/ScreenLayer.h"
#include "platform/render/Screen.h"

namespace bv {
namespace {

struct WindowDeleter {
    void operator()(SDL_Window* w) const { SDL_DestroyWindow(w); }
};
struct RendererDeleter {
    void operator()(SDL_Renderer* r) const { SDL_DestroyRenderer(r); }
};
struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};

// Lives inside DisplayState, so it is registered with the runtime only between Open and Close.
// That is why Render can use the state without a null check.
class DisplaySystem : public RuntimeSystem {
public:
    void Render() override;
};

struct DisplayState {
    DisplayConfig config;
    bool videoStarted = false;
    bool controllersStarted = false;
    bool imageStarted = false;
    std::unique_ptr<SDL_Window, WindowDeleter> window;
    std::unique_ptr<SDL_Surface, SurfaceDeleter> surface;  // headless target
    std::unique_ptr<SDL_Renderer, RendererDeleter> renderer;
    std::unique_ptr<RenderDevice> device;
    DisplaySystem system;
    std::vector<Renderer2D*> drawList;
    std::vector<ScreenLayer*> layerList;
    SDL_FingerID finger = 0;
    bool fingerDown = false;
    bool mouseDown = false;
    bool hidden = false;     // minimised or hidden: the game stands still
    bool focusLost = false;  // the game was last told it lost the focus
    bool vsync = false;      // present waits for the display's refresh
    uint64_t framesDrawn = 0;
    unsigned preparedGeneration = 0;
    const RenderDevice* preparedDevice = nullptr;

    ~DisplayState() {
        device.reset();  // textures go before their renderer
        // The renderer goes before the window or surface it draws into, and the SDL subsystems
        // stop only after the objects made from them are gone.
        renderer.reset();
        window.reset();
        surface.reset();
        if (imageStarted) IMG_Quit();
        if (controllersStarted) {
            // Controllers must be closed while their subsystem is still running.
            sdl_input::CloseControllers();
            SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
        }
        if (videoStarted) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
};

std::unique_ptr<DisplayState>& State() {
    static std::unique_ptr<DisplayState> state;
    return state;
}

void DisplaySystem::Render() {
    DisplayState& s = *State();
    if (s.config.headless && !s.config.drawEveryFrame) return;
    FrameTimes& times = Runtime::Get().frameTimes();
    const auto drawStart = std::chrono::steady_clock::now();
    Display::DrawFrame();
    times.drawMs = MillisecondsSince(drawStart);
    if (!s.config.headless) {
        const auto presentStart = std::chrono::steady_clock::now();
        SDL_RenderPresent(s.renderer.get());
        times.presentMs = MillisecondsSince(presentStart);
        times.presentWaitsForRefresh = s.vsync;
    }
}

void QueuePointer(PointerPhase phase, float x, float y) {
    InputEvent e;
    e.kind = InputEvent::Kind::Pointer;
    e.phase = phase;
    e.position = {x, y};
    Runtime::Get().QueueInput(std::move(e));
}

void QueueSimple(InputEvent::Kind kind, bool flag = false) {
    InputEvent e;
    e.kind = kind;
    e.flag = flag;
    Runtime::Get().QueueInput(std::move(e));
}

// The game hears each loss and each regain of focus once, with the matching
// pause event. Minimising or hiding also stops the game, as a phone sending
// the app to the background does, and counts as a loss of focus even where
// the window manager keeps the focus on the minimised window; showing the
// window again gives it back.
void ApplyWindowSize(DisplayState& s, int w, int h) {
    if (w <= 0 || h <= 0) return;
    s.config.width = w;
    s.config.height = h;
    int lw = 0, lh = 0;
    Display::FitLogical(w, h, lw, lh);
    if (lw == s.config.logicalWidth && lh == s.config.logicalHeight) return;
    s.config.logicalWidth = lw;
    s.config.logicalHeight = lh;
    SDL_RenderSetLogicalSize(s.renderer.get(), lw, lh);
    Screen::SetLogicalSize(lw, lh);
    Log::Info("RENDER", "window " + std::to_string(w) + "x" + std::to_string(h) + ": laid out at " +
                            std::to_string(lw) + "x" + std::to_string(lh));
}

void HandleWindowEvent(DisplayState& s, const SDL_WindowEvent& window) {
    const uint8_t event = window.event;
    auto tellFocus = [&](bool focused) {
        if (s.focusLost == !focused) return;
        s.focusLost = !focused;
        QueueSimple(InputEvent::Kind::Focus, focused);
        QueueSimple(InputEvent::Kind::Pause, !focused);
    };
    auto tellVisible = [&](bool visible) {
        if (s.hidden == !visible) return;
        s.hidden = !visible;
        QueueSimple(InputEvent::Kind::Visible, visible);
    };
    switch (event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED: ApplyWindowSize(s, window.data1, window.data2); break;
        case SDL_WINDOWEVENT_FOCUS_LOST: tellFocus(false); break;
        case SDL_WINDOWEVENT_FOCUS_GAINED: tellFocus(true); break;
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_HIDDEN:
            tellFocus(false);
            tellVisible(false);
            break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_MAXIMIZED:
            if (!s.hidden) break;
            tellVisible(true);
            tellFocus(true);
            break;
        default: break;
    }
}

}  // namespace

Color FrameImage::At(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return Color::Clear();
    const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
    return Color::FromBytes(rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]);
}

#ifdef __EMSCRIPTEN__
EM_JS(int, bv_in_page, (), { return typeof document !== "undefined" ? 1 : 0; });

bool Display::Available() { return bv_in_page() != 0; }
#else
bool Display::Available() {
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (driver && std::string(driver) == "dummy") return false;
    // SDL's offscreen driver draws real windows into memory that nobody sees
    // (benchmarks of drawn play on a machine without a screen).
    if (driver && std::string(driver) == "offscreen") return true;
    return (std::getenv("DISPLAY") && *std::getenv("DISPLAY")) ||
           (std::getenv("WAYLAND_DISPLAY") && *std::getenv("WAYLAND_DISPLAY"));
}
#endif

bool Display::Open(const DisplayConfig& config) {
    Close();
    if (config.width <= 0 || config.height <= 0) {
        Log::Error("RENDER", "refused display size " + std::to_string(config.width) + "x" +
                                 std::to_string(config.height));
        return false;
    }
    auto s = std::make_unique<DisplayState>();
    s->config = config;
    // Room for a big volley's renderers from the start: a frame that draws
    // more than any before it still takes nothing from the heap.
    s->drawList.reserve(4096);
    s->layerList.reserve(64);
    if ((IMG_Init(IMG_INIT_PNG) & IMG_INIT_PNG) == 0)
        Log::Warning("RENDER", std::string("PNG loading unavailable: ") + IMG_GetError());
    else
        s->imageStarted = true;

    if (config.headless) {
        // A software renderer on a plain surface needs no video driver at all.
        // ARGB8888: the target SDL's fastest blend blitters write (RGBA32 takes its slowest path).
        s->surface.reset(SDL_CreateRGBSurfaceWithFormat(0, config.width, config.height, 32, SDL_PIXELFORMAT_ARGB8888));
        if (s->surface) s->renderer.reset(SDL_CreateSoftwareRenderer(s->surface.get()));
    } else {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            Log::Error("RENDER", std::string("cannot start video: ") + SDL_GetError());
            return false;
        }
        s->videoStarted = true;
        // Game controllers are optional: without the subsystem the keyboard still plays.
        if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
            Log::Warning("INPUT", std::string("no game controller support: ") + SDL_GetError());
        } else {
            s->controllersStarted = true;
        }
#ifdef __EMSCRIPTEN__
        // A page asks for its canvas in device pixels already (the page's
        // script passes --window as its size times the pixel ratio), so the
        // frame is drawn sharp; the page's style stretches the canvas over the screen.
        // Not SDL_WINDOW_RESIZABLE there: SDL's own resize handling would set
        // the canvas to the page's CSS size, a third of a phone's pixels, and
        // the game would lay itself out (and draw) at that. The page's resize
        // listener calls bv_page_resize with device pixels instead.
        const Uint32 windowFlags = 0;
#else
        const Uint32 windowFlags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
#endif
        s->window.reset(SDL_CreateWindow(config.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                         config.width, config.height, windowFlags));
        if (s->window) {
            s->renderer.reset(SDL_CreateRenderer(s->window.get(), -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC));
            if (!s->renderer) s->renderer.reset(SDL_CreateRenderer(s->window.get(), -1, SDL_RENDERER_SOFTWARE));
        }
    }
    if (!s->renderer) {
        Log::Error("RENDER", std::string("cannot create a renderer: ") + SDL_GetError());
        return false;
    }
    // SDL_RENDER_VSYNC may have turned the wait off (or on) against what was asked.
    if (SDL_RendererInfo info; !config.headless && SDL_GetRendererInfo(s->renderer.get(), &info) == 0)
        s->vsync = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
    // Keeps 9:16 with black bars in any window shape; SDL maps mouse and finger
    // coordinates into this logical frame for us.
    if (s->config.logicalWidth <= 0 || s->config.logicalHeight <= 0) {
        s->config.logicalWidth = config.width;
        s->config.logicalHeight = config.height;
    }
    SDL_RenderSetLogicalSize(s->renderer.get(), s->config.logicalWidth, s->config.logicalHeight);
    s->device = std::make_unique<RenderDevice>(s->renderer.get());
    // A window never waits for a picture to decode; headless frames stay repeatable.
    s->device->SetDecodeOffThread(!config.headless);
    Screen::SetLogicalSize(s->config.logicalWidth, s->config.logicalHeight);
    Runtime::Get().AddSystem(&s->system);
    State() = std::move(s);
    Log::Info("RENDER", std::string(config.headless ? "off-screen" : "window") + " display " +
                            std::to_string(config.width) + "x" + std::to_string(config.height));
    return true;
}

void Display::FitLogical(int w, int h, int& logicalWidth, int& logicalHeight) {
    logicalWidth = w;
    logicalHeight = h;
    if (w <= 0 || h <= 0) return;
    if (static_cast<float>(w) / static_cast<float>(h) < Screen::kReferenceAspect) return;
    logicalWidth = std::max(1, static_cast<int>(std::lround(h * Screen::kReferenceAspect)));
}

bool Display::Resize(int w, int h) {
    auto& sp = State();
    if (!sp) return false;
    if (w <= 0 || h <= 0 || w > 16384 || h > 16384) {
        Log::Warning("RENDER", "refused window size " + std::to_string(w) + "x" + std::to_string(h));
        return false;
    }
    DisplayState& s = *sp;
    if (!s.config.headless) {
        // The window manager answers with a size-changed event, handled as the player's own resize.
        SDL_SetWindowSize(s.window.get(), w, h);
        return true;
    }
    std::unique_ptr<SDL_Surface, SurfaceDeleter> surface(
        SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888));
    if (!surface) {
        Log::Warning("RENDER", std::string("cannot make a frame of that size: ") + SDL_GetError());
        return false;
    }
    std::unique_ptr<SDL_Renderer, RendererDeleter> renderer(SDL_CreateSoftwareRenderer(surface.get()));
    if (!renderer) {
        Log::Warning("RENDER", std::string("cannot draw into a frame of that size: ") + SDL_GetError());
        return false;
    }
    s.device.reset();  // textures go before their renderer
    s.renderer = std::move(renderer);
    s.surface = std::move(surface);
    s.device = std::make_unique<RenderDevice>(s.renderer.get());
    s.config.logicalWidth = s.config.logicalHeight = 0;  // laid out afresh below
    ApplyWindowSize(s, w, h);
    SDL_RenderSetLogicalSize(s.renderer.get(), s.config.logicalWidth, s.config.logicalHeight);
    return true;
}

void Display::Close() {
    auto& s = State();
    if (!s) return;
    // Must come before the reset, which destroys the system that the runtime still points to.
    Runtime::Get().RemoveSystem(&s->system);
    s.reset();
}

bool Display::isOpen() { return State() != nullptr; }
// With no display open this answers true.
bool Display::headless() { return State() ? State()->config.headless : true; }
RenderDevice* Display::device() { return State() ? State()->device.get() : nullptr; }
uint64_t Display::framesDrawn() { return State() ? State()->framesDrawn : 0; }

void Display::DrawFrame() {
    auto& sp = State();
    if (!sp) return;
    DisplayState& s = *sp;
    const Camera* cam = Camera::main();
    s.device->PrepareNamedSprites();
    // A screen built since the last frame (or a new device): everything it
    // can show is made ready now, before play needs it.
    if (s.preparedGeneration != ScreenLayer::generation() || s.preparedDevice != s.device.get()) {
        s.preparedGeneration = ScreenLayer::generation();
        s.preparedDevice = s.device.get();
        for (ScreenLayer* l : ScreenLayer::All()) l->PrepareScreen(*s.device);
        // The world's renderers too, hidden ones included (bricks not yet
        // scrolled in, effects waiting in their pools).
        if (cam) {
            s.device->SetPreparing(true);
            for (const auto& go : Runtime::Get().objects())
                for (const auto& comp : go->components())
                    if (auto* r = dynamic_cast<Renderer2D*>(comp.get())) r->Draw(*s.device, *cam);
            s.device->SetPreparing(false);
        }
        s.device->ReserveCopyRoom();
    }
    s.device->Clear(cam ? cam->backgroundColor : Color::Black());
    if (cam) {
        s.drawList.assign(Renderer2D::Enabled().begin(), Renderer2D::Enabled().end());
        Renderer2D::SortForDrawing(s.drawList);
        for (Renderer2D* r : s.drawList) r->Draw(*s.device, *cam);
    }
    s.layerList.assign(ScreenLayer::All().begin(), ScreenLayer::All().end());
    // Insertion sort: stable for equal orders and free of allocations; there are few layers.
    for (size_t i = 1; i < s.layerList.size(); ++i)
        for (size_t j = i; j > 0 && s.layerList[j - 1]->screenSortOrder() > s.layerList[j]->screenSortOrder(); --j)
            std::swap(s.layerList[j - 1], s.layerList[j]);
    for (ScreenLayer* l : s.layerList) l->DrawScreen(*s.device);
    ++s.framesDrawn;
}

// Draws a fresh frame before reading, because the back buffer's contents are not dependable after
// a present, and a headless display may not have drawn at all. The extra frame counts in
// framesDrawn. Every failure returns an empty image.
FrameImage Display::Capture() {
    FrameImage img;
    auto& s = State();
    if (!s) {
        Log::Warning("RENDER", "capture asked with no display open");
        return img;
    }
    DrawFrame();
    int w = 0, h = 0;
    if (SDL_GetRendererOutputSize(s->renderer.get(), &w, &h) != 0 || w <= 0 || h <= 0) {
        Log::Warning("RENDER", std::string("cannot read the frame size: ") + SDL_GetError());
        return img;
    }
    // Read the whole output, bars included: the viewport would clip to the frame.
    SDL_RenderSetLogicalSize(s->renderer.get(), 0, 0);
    // The row length passed below is w * 4 with no padding, so a 540x960 output needs 2,073,600
    // bytes.
    img.rgba.resize(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    const int rc = SDL_RenderReadPixels(s->renderer.get(), nullptr, SDL_PIXELFORMAT_RGBA32, img.rgba.data(), w * 4);
    // Put back before the result is checked, so that a failed read does not leave later frames
    // without their scaling and bars.
    SDL_RenderSetLogicalSize(s->renderer.get(), s->config.logicalWidth, s->config.logicalHeight);
    if (rc != 0) {
        Log::Warning("RENDER", std::string("cannot read the frame: ") + SDL_GetError());
        img.rgba.clear();
        return img;
    }
    // The size is filled in only after a successful read, so a non-zero width and height go with
    // real pixels.
    img.width = w;
    img.height = h;
    return img;
}

bool Display::SaveScreenshot(const std::filesystem::path& file) {
    FrameImage img = Capture();
    if (img.empty()) return false;
    // The surface borrows the pixels of img instead of copying them. Since img is declared first,
    // it outlives the surface.
    std::unique_ptr<SDL_Surface, SurfaceDeleter> surf(SDL_CreateRGBSurfaceWithFormatFrom(
        img.rgba.data(), img.width, img.height, 32, img.width * 4, SDL_PIXELFORMAT_RGBA32));
    // Only a plain file: a device (/dev/full) or a folder takes the bytes, or
    // not, without saying so.
    std::error_code ec;
    // Links are followed, so a link to a plain file is accepted. If the status cannot be read, the
    // type is neither of the two allowed below and the write is refused.
    const auto kind = std::filesystem::status(file, ec).type();
    if (kind != std::filesystem::file_type::not_found && kind != std::filesystem::file_type::regular) {
        Log::Error("RENDER", "cannot write screenshot " + file.string() + ": not a plain file");
        return false;
    }
    if (!surf) {
        Log::Error("RENDER", "cannot write screenshot " + file.string() + ": " + SDL_GetError());
        return false;
    }
    // Through our own FILE so a failed flush or close (a full disk) is seen.
    std::FILE* out = std::fopen(file.c_str(), "wb");
    if (!out) {
        Log::Error("RENDER", "cannot write screenshot " + file.string() + ": " + std::strerror(errno));
        return false;
    }
    // SDL_FALSE leaves the FILE open when the SDL wrapper is closed, so that the flush and close
    // below can report their own errors.
    SDL_RWops* rw = SDL_RWFromFP(out, SDL_FALSE);
    bool ok = rw && IMG_SavePNG_RW(surf.get(), rw, 0) == 0;
    if (rw) SDL_RWclose(rw);
    // In these three lines the call stands before "&& ok", so it runs even after an earlier
    // failure. Written the other way round, a failed PNG write would skip fclose and leak the
    // file.
    ok = std::fflush(out) == 0 && ok;
    ok = std::ferror(out) == 0 && ok;
    ok = std::fclose(out) == 0 && ok;
    if (!ok) {
        Log::Error("RENDER", "cannot write screenshot " + file.string() + ": the write failed");
        return false;
    }
    Log::Info("RENDER", "screenshot " + file.string());
    return true;
}

bool Display::hidden() {
    auto& sp = State();
    return sp && sp->hidden;
}

void Display::WaitForEvent(int milliseconds) {
    auto& sp = State();
    if (!sp || sp->config.headless) return;
#ifdef __EMSCRIPTEN__
    // A page cannot sleep (it would spin the browser's thread); a hidden page
    // gets no frames anyway.
    (void)milliseconds;
#else
    SDL_WaitEventTimeout(nullptr, milliseconds);
#endif
}

void Display::PollEvents() {
    auto& sp = State();
    if (!sp || sp->config.headless) return;
    DisplayState& s = *sp;
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) {
        switch (ev.type) {
            case SDL_QUIT: QueueSimple(InputEvent::Kind::Quit); break;
            case SDL_KEYDOWN:
            case SDL_KEYUP:
            case SDL_CONTROLLERBUTTONDOWN:
            case SDL_CONTROLLERBUTTONUP:
            case SDL_CONTROLLERAXISMOTION:
            case SDL_CONTROLLERDEVICEADDED:
            case SDL_CONTROLLERDEVICEREMOVED: sdl_input::Queue(ev); break;
            case SDL_MOUSEBUTTONDOWN:
                // Touches also arrive as synthetic mouse events; the finger path owns them.
                if (ev.button.which == SDL_TOUCH_MOUSEID || ev.button.button != SDL_BUTTON_LEFT) break;
                s.mouseDown = true;
                QueuePointer(PointerPhase::Down, static_cast<float>(ev.button.x), static_cast<float>(ev.button.y));
                break;
            case SDL_MOUSEMOTION:
                if (ev.motion.which == SDL_TOUCH_MOUSEID || !s.mouseDown) break;
                QueuePointer(PointerPhase::Drag, static_cast<float>(ev.motion.x), static_cast<float>(ev.motion.y));
                break;
            case SDL_MOUSEBUTTONUP:
                if (ev.button.which == SDL_TOUCH_MOUSEID || ev.button.button != SDL_BUTTON_LEFT || !s.mouseDown) break;
                s.mouseDown = false;
                QueuePointer(PointerPhase::Up, static_cast<float>(ev.button.x), static_cast<float>(ev.button.y));
                break;
            case SDL_MOUSEWHEEL: {
                float lx = 0, ly = 0;
                SDL_RenderWindowToLogical(s.renderer.get(), ev.wheel.mouseX, ev.wheel.mouseY, &lx, &ly);
                InputEvent e;
                e.kind = InputEvent::Kind::Wheel;
                e.position = {lx, ly};
                e.value = ev.wheel.preciseY * (ev.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f);
                Runtime::Get().QueueInput(std::move(e));
                break;
            }
            case SDL_FINGERDOWN:
            case SDL_FINGERMOTION:
            case SDL_FINGERUP: {
                // One pointer: the first finger down; others are ignored until it lifts.
                const float x = ev.tfinger.x * static_cast<float>(s.config.width);
                const float y = ev.tfinger.y * static_cast<float>(s.config.height);
                if (ev.type == SDL_FINGERDOWN && !s.fingerDown) {
                    s.fingerDown = true;
                    s.finger = ev.tfinger.fingerId;
                    QueuePointer(PointerPhase::Down, x, y);
                } else if (s.fingerDown && ev.tfinger.fingerId == s.finger) {
                    if (ev.type == SDL_FINGERMOTION) QueuePointer(PointerPhase::Drag, x, y);
                    if (ev.type == SDL_FINGERUP) {
                        s.fingerDown = false;
                        QueuePointer(PointerPhase::Up, x, y);
                    }
                }
                break;
            }
            case SDL_WINDOWEVENT: HandleWindowEvent(s, ev.window); break;
            default: break;
        }
    }
}

}  // namespace bv

#ifdef __EMSCRIPTEN__
// The page's resize listener: the canvas in device pixels, laid out afresh.
extern "C" EMSCRIPTEN_KEEPALIVE void bv_page_resize(int w, int h) { bv::Display::Resize(w, h); }
#endif
