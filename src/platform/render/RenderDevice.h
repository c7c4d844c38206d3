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
#include <bitset>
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
struct SDL_Rect;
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
    // Pixel bytes held for those copies (whole pages counted), and the most
    // they may take: past it a sprite at a new size is drawn scaled.
    size_t prescaledBytes() const { return copyBytes_; }
    size_t prescaledBudget() const { return copyBudget_; }
    // What a device held for drawing when it was closed, the last one
    // closed in the process: copies (whole pages), text, decoded pictures.
    struct CacheBytes {
        size_t copies = 0, text = 0, pictures = 0;
        int pages = 0, copiesMade = 0;
    };
    static CacheBytes lastClosedCaches();
    static constexpr int kBudgetPages = 24;     // all copies together: this many pages' bytes
    static constexpr int kSparePlainPages = 6;  // kept empty for plain copies as a screen starts
    int copyPages() const { return static_cast<int>(pages_.size()); }
    // Off: every sprite is stretched at draw time, as without the copies
    // (to compare the two pictures).
    void SetPrescaling(bool on) { prescaling_ = on; }
    // On (a window): a sprite's first draw starts decoding its picture on a
    // worker thread and the sprite is left out until its pixels are in (a
    // frame or two as a screen starts), so decoding never holds a frame. Off
    // (headless, the default): decoded at its first draw, so every frame of a
    // seeded run is the same.
    void SetDecodeOffThread(bool on) { decodeOffThread_ = on; }
    // Held (tests): worker threads start no decode until released, so a test
    // can see a frame drawn while a picture is on its way, however fast the
    // worker would have been. Affects every device.
    static void HoldDecodes(bool held);
    // Decodes the pictures of every sprite named since the device was made
    // (a screen names its sprites as it is built, shown or not yet), a few a
    // frame in a window, so a sprite first shown in the middle of play (a
    // bomb brick scrolling in, an effect) finds its picture ready. Pictures
    // larger than kPreparedPicturePixels wait for their first draw. Called
    // at the start of each drawn frame.
    void PrepareNamedSprites();
    static constexpr long long kPreparedPicturePixels = 512 * 512;
    // On: draws only make what drawing needs (pictures, copies, text) and
    // put nothing in the frame. A screen is walked so once it is built.
    void SetPreparing(bool on) { preparing_ = on; }
    // Makes empty pages for the copies play will make at new sizes (a
    // brick's punch, a blast growing), within the budget: a few for plain
    // sprites, one for each other tint class. Called once a screen is ready.
    void ReserveCopyRoom();
    bool preparing() const { return preparing_; }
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
    using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;
    // A copy of a sprite's image scaled to whole pixels `width` x `height`,
    // mirrored as `flip` says (SDL_RendererFlip bits, and kTurned for a
    // picture turned a quarter): the software renderer draws a mirrored
    // quad through temporary surfaces, one set per draw.
    // A copy is also only ever drawn tinted or not, see-through or not
    // (`tint`, a tint class): SDL re-registers a texture's blit with the
    // window, taking memory from the heap, each time that changes between draws.
    // Most copies sit in a shared page (below); a big one has its own texture.
    struct Prescaled {
        int width = 0, height = 0, flip = 0, tint = 0;
        SDL_Texture* texture = nullptr;  // a page's or `own`
        int x = 0, y = 0;                // its top left in that texture
        TexturePtr own;
        int partX = 0, partY = 0, partW = 0, partH = 0;  // the part of the picture it shows
    };
    // Copies are packed in rows into square pages, each page drawn in one
    // tint class only. A page is made whole, so making a copy in its free room
    // later (a new size in the middle of play) takes nothing from the heap.
    struct CopyPage {
        TexturePtr texture;
        SurfacePtr pixels;  // the texture's own pixels (the software renderer keeps them put)
        int tint = 0;
        struct Row {
            int x = 0, y = 0, h = 0;  // x: where the next copy in it goes
        };
        std::array<Row, 64> rows{};
        int rowCount = 0, nextY = 0;  // rows are laid top to bottom
    };
    static constexpr int kTurned = 4;               // with the flip bits: turned a quarter
    static constexpr int kPrescaledPerSprite = 32;  // for each tint (a nine-slice picture has nine parts)
    static constexpr int kTints = kTintClasses;
    struct SpriteTextures {
        TexturePtr texture;  // null: missing file, draws white
        std::unique_ptr<SDL_Surface, SurfaceDeleter> image;  // decoded pixels, kept for scaling
        std::array<Prescaled, kPrescaledPerSprite * kTints> prescaled;
        int prescaledCount = 0;
        std::array<int, kTints> perTint{};
    };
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
    // The copy of `part` (picture pixels) at width x height, made if it can be.
    const Prescaled* PrescaledFor(SpriteTextures& s, const SDL_Rect& part, int width, int height, int flip, int tint);
    // Room for a width x height copy drawn in `tint`: a page and the place in it;
    // false when it must have a texture of its own.
    bool PlaceInPage(int width, int height, int tint, CopyPage*& page, int& x, int& y);
    bool NewPage(int tint);
    void SizeCopies();
    const TextCache::Entry* Glyph(char c, int pixelSize, FontStyle style);
    static constexpr const char* kNumberGlyphs = "0123456789x-+";

    SDL_Renderer* renderer_;
    TextCache text_;
    // Pixel sizes (by style) whose number glyphs have all been made.
    std::array<std::bitset<TextCache::kMaxPixelSize + 1>, 2> glyphSizes_{};
    TexturePtr white_;
    std::unordered_map<const Sprite*, SpriteTextures> textures_;
    std::unordered_map<const Sprite*, std::future<Decoded>> decoding_;
    bool decodeOffThread_ = false;
    std::vector<uint8_t> sdlVertices_;  // reused SDL_Vertex buffer
    bool software_ = false;             // the renderer is SDL's software one
    bool prescaling_ = true;
    int texturesLoaded_ = 0;
    size_t pictureBytes_ = 0;  // textures of pictures and the pixels kept beside them
    size_t namedPrepared_ = 0;  // sprites named before this one are ready (or being decoded)
    int prescaledCopies_ = 0;
    std::vector<CopyPage> pages_;
    int pageSide_ = 0;  // set at the first copy, from the frame's pixel size
    size_t copyBytes_ = 0, copyBudget_ = 0;
    SurfacePtr turnScratch_;  // a picture stretched before it is turned into its copy
    bool hasClip_ = false;
    bool preparing_ = false;
    Rect clip_;
};

}  // namespace bv
