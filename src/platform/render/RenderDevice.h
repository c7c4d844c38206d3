#pragma once
// Draws textured triangles, sprites and cached text into an SDL renderer, in
// logical pixels (origin top-left, y down). Sprite textures are made on first
// draw and kept per Sprite; a sprite whose file cannot be read draws as plain
// white (logged once). Only the Display creates a device; components receive
// it in their draw calls and must not keep it.
//
// On SDL's software renderer, scaling a sprite while blending it is the
// slowest blit there is, and a frame of a big volley draws a thousand balls.
// So an upright sprite drawn at a steady pixel size is drawn from a copy
// scaled to that size once (a few sizes per sprite, kept for the run), and a
// number is drawn from cached digit glyphs, so no new number is ever
// rasterised while bricks count down.
#include <array>
#include <cstdint>
#include <future>
#include <memory>
#include <string>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>
#include <filesystem>

#include "platform/engine/Math.h"
#include "platform/render/TextCache.h"

struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Texture;

namespace bv {

class Sprite;

struct Vertex2D {
    Vector2 position;  // logical pixels
    Vector2 uv;        // 0..1 across the sprite's image (or its frame)
    Color color;
};

struct UvRect {
    float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
};

class RenderDevice {
public:
    // `renderer` is owned by the caller and must outlive the device. Sprites
    // drawn must outlive it too (those of Resources live for the whole run).
    explicit RenderDevice(SDL_Renderer* renderer);
    ~RenderDevice();
    RenderDevice(const RenderDevice&) = delete;
    RenderDevice& operator=(const RenderDevice&) = delete;

    // A rectangle in logical pixels (origin top-left, y down).
    struct Rect {
        float x = 0, y = 0, w = 0, h = 0;
    };

    void Clear(Color color);
    // Limits drawing to `clip` until the next call; null draws everywhere again.
    void SetClip(const Rect* clip);
    // A quad with corners top-left, top-right, bottom-right, bottom-left.
    // A null sprite draws a plain quad of `color`.
    void DrawQuad(const Sprite* sprite, const std::array<Vector2, 4>& corners, UvRect uv, Color color);
    // Indexed triangles; indices refer to `vertices`.
    void DrawTriangles(const Sprite* sprite, std::span<const Vertex2D> vertices, std::span<const int> indices);
    // Text centred vertically on `at`, placed horizontally by `align`.
    void DrawText(std::string_view text, int pixelSize, FontStyle style, Color color, Vector2 at, TextAlign align);
    // Pixel size of a string as DrawText would draw it ({0,0} when nothing draws).
    Vector2 MeasureText(std::string_view text, int pixelSize, FontStyle style);

    TextCache& textCache() { return text_; }
    // Sprite images decoded so far (headless runs without drawing stay at 0).
    int texturesLoaded() const { return texturesLoaded_; }
    // Sprite copies made at a drawn size so far (software renderer only).
    int prescaledCopies() const { return prescaledCopies_; }
    // Off: every sprite is stretched at draw time, as without the copies
    // (to compare the two pictures).
    void SetPrescaling(bool on) { prescaling_ = on; }
    // On (a window): a sprite's first draw starts decoding its picture on a
    // worker thread and the sprite is left out until its pixels are in (a
    // frame or two as a screen starts), so decoding never holds a frame. Off
    // (headless, the default): decoded at its first draw, so every frame of a
    // seeded run is the same.
    void SetDecodeOffThread(bool on) { decodeOffThread_ = on; }
    // Pictures being decoded on worker threads now.
    int decodesInFlight() const { return static_cast<int>(decoding_.size()); }
    // Meshes SDL refused to draw (a bad texture coordinate, say) since the
    // process started, over every device; each refusal is logged (repeats
    // counted), and a frame that lost one is missing a picture.
    static long long refusedMeshes();
    // Strings of digits (with an optional leading 'x', '-' or '+') are drawn
    // glyph by glyph from the cache; others as one cached string.
    static bool DrawnFromGlyphs(std::string_view text);

private:
    struct TextureDeleter {
        void operator()(SDL_Texture* t) const;
    };
    using TexturePtr = std::unique_ptr<SDL_Texture, TextureDeleter>;
    struct SurfaceDeleter {
        void operator()(SDL_Surface* s) const;
    };
    // A copy of a sprite's image scaled to whole pixels `width` x `height`,
    // mirrored as `flip` says (SDL_RendererFlip bits): the software renderer
    // draws a mirrored copy through temporary surfaces, one set per draw.
    // A copy is also only ever drawn tinted or not, see-through or not
    // (`tint`, 0-3): SDL re-registers a texture's blit with the window,
    // taking memory from the heap, each time that changes between draws.
    struct Prescaled {
        int width = 0, height = 0, flip = 0, tint = 0;
        TexturePtr texture;
    };
    static constexpr int kPrescaledPerSprite = 6;  // for each tint
    static constexpr int kTints = 4;
    struct SpriteTextures {
        TexturePtr texture;  // null: missing file, draws white
        std::unique_ptr<SDL_Surface, SurfaceDeleter> image;  // decoded pixels, kept for scaling
        std::array<Prescaled, kPrescaledPerSprite * kTints> prescaled;
        int prescaledCount = 0;
        std::array<int, kTints> perTint{};
    };
    using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;
    struct Decoded {
        SurfacePtr image;
        std::string error;
        std::string name;  // the file or resource path, for the log
    };
    static constexpr std::size_t kMaxDecodesInFlight = 4;
    static Decoded Decode(std::filesystem::path file, std::shared_ptr<const std::string> bytes, std::string name);
    // The sprite's textures; null while its picture is still being decoded.
    SpriteTextures* Load(const Sprite* sprite);
    SpriteTextures* Finish(const Sprite* sprite, Decoded decoded);
    // The texture to draw with (white for none); `pending` when the sprite must
    // be left out this frame.
    SDL_Texture* TextureFor(const Sprite* sprite, bool& pending);
    // Draws an upright quad from a copy at its pixel size; false when the quad
    // is not upright or no copy can be had (the caller then draws it scaled).
    bool DrawPrescaled(const Sprite* sprite, const std::array<Vector2, 4>& corners, UvRect uv, Color color);
    SDL_Texture* PrescaledFor(SpriteTextures& s, int width, int height, int flip, int tint);
    const TextCache::Entry* Glyph(char c, int pixelSize, FontStyle style);

    SDL_Renderer* renderer_;
    TextCache text_;
    TexturePtr white_;
    std::unordered_map<const Sprite*, SpriteTextures> textures_;
    std::unordered_map<const Sprite*, std::future<Decoded>> decoding_;
    bool decodeOffThread_ = false;
    std::vector<uint8_t> sdlVertices_;  // reused SDL_Vertex buffer
    bool software_ = false;             // the renderer is SDL's software one
    bool prescaling_ = true;
    int texturesLoaded_ = 0;
    int prescaledCopies_ = 0;
    bool hasClip_ = false;
    Rect clip_;
};

}  // namespace bv
