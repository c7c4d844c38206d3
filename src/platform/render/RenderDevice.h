#pragma once
// Draws textured triangles, sprites and cached text into an SDL renderer, in
// logical pixels (origin top-left, y down). Sprite textures are made on first
// draw and kept per Sprite; a sprite whose file cannot be read draws as plain
// white (logged once). Only the Display creates a device; components receive
// it in their draw calls and must not keep it.
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/engine/Math.h"
#include "platform/render/TextCache.h"

struct SDL_Renderer;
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

private:
    struct TextureDeleter {
        void operator()(SDL_Texture* t) const;
    };
    using TexturePtr = std::unique_ptr<SDL_Texture, TextureDeleter>;
    SDL_Texture* TextureFor(const Sprite* sprite);

    SDL_Renderer* renderer_;
    TextCache text_;
    TexturePtr white_;
    std::unordered_map<const Sprite*, TexturePtr> textures_;  // null: missing file, draws white
    std::vector<uint8_t> sdlVertices_;                         // reused SDL_Vertex buffer
    int texturesLoaded_ = 0;
    bool hasClip_ = false;
    Rect clip_;
};

}  // namespace bv
