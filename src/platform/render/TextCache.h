#pragma once
// Rasterised strings, kept as white textures keyed by (text, pixel size,
// style) so a brick's number is drawn through SDL_ttf once, not every frame.
// Colour is applied per draw (texture colour/alpha modulation). Least recently
// used strings are dropped past the capacity.
//
// On SDL's software renderer a texture remembers how it was last blitted to
// the window; switching it between tinted and plain (or see-through and
// opaque) re-registers that with the window, which takes memory from the heap
// at every switch. So there a string keeps one texture per tint class (made
// from its kept pixels, never rasterised again) and each is only ever drawn
// in its own class.
#include <array>
#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

struct SDL_Renderer;
struct SDL_Texture;
typedef struct _TTF_Font TTF_Font;

struct SDL_Surface;

namespace bv {

// How a texture is modulated when drawn: bit 0 colour (not white), bit 1
// alpha (not opaque). SDL's software blitter handles each class its own way.
constexpr int kTintClasses = 4;
constexpr int TintClassOf(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    return (r != 255 || g != 255 || b != 255 ? 1 : 0) | (a != 255 ? 2 : 0);
}
// Blits one see-through pixel (`x`, `y` of the texture) of `texture` to the
// frame's corner in `tint`, changing no pixel of the frame: SDL's software
// renderer registers the texture with the window at its first blit (taking
// memory from the heap), so a texture made ahead is registered ahead too.
void RegisterWithFrame(SDL_Renderer* renderer, SDL_Texture* texture, int tint, int x, int y);

enum class FontStyle { Regular, Bold };
enum class TextAlign { Left, Center, Right };

class TextCache {
public:
    static constexpr size_t kDefaultCapacity = 512;
    static constexpr int kMaxPixelSize = 512;

    struct Entry {
        SDL_Texture* texture = nullptr;  // the plain class's, owned by the cache
        int width = 0;                   // pixels
        int height = 0;
        // One per tint class, made as asked (all the same texture where the
        // renderer does not care); null until made.
        std::array<SDL_Texture*, kTintClasses> tinted{};
    };
    // Bits (1 << tint class) of the classes Get makes ready.
    static constexpr unsigned kAllTints = (1u << kTintClasses) - 1;

    // `renderer` is owned by the caller and must outlive the cache.
    explicit TextCache(SDL_Renderer* renderer, size_t capacity = kDefaultCapacity);
    ~TextCache();
    TextCache(const TextCache&) = delete;
    TextCache& operator=(const TextCache&) = delete;

    // The string's texture, rasterised on first use. Null for empty text, a
    // size outside 1..kMaxPixelSize or a missing font (logged once). The
    // pointer is valid until the next Get. `tints` (bits of tint classes)
    // says which of entry.tinted must be ready; the plain one always is.
    const Entry* Get(std::string_view text, int pixelSize, FontStyle style, unsigned tints = 1);

    // Textures made for tint classes other than the plain one, so far.
    uint64_t tintCopies() const { return tintCopies_; }
    // Pixel bytes the cache holds (textures and kept pixels).
    size_t bytes() const { return bytes_; }

    size_t size() const { return lru_.size(); }
    size_t capacity() const { return capacity_; }
    // Strings rasterised by every cache in the process since start.
    static uint64_t rasterizations();

private:
    struct Key {
        std::string_view text;  // points into the node's own string
        int pixelSize;
        FontStyle style;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        size_t operator()(const Key& k) const;
    };
    struct Node;
    struct TextureDeleter {
        void operator()(SDL_Texture* t) const;
    };
    struct FontDeleter {
        void operator()(TTF_Font* f) const;
    };
    struct SurfaceDeleter {
        void operator()(SDL_Surface* s) const;
    };
    TTF_Font* Font(int pixelSize, FontStyle style);
    void MakeTints(Node& node, unsigned tints);

    SDL_Renderer* renderer_;
    size_t capacity_;
    bool ttfReady_ = false;
    bool perTint_ = false;  // software renderer: a texture per tint class
    uint64_t tintCopies_ = 0;
    size_t bytes_ = 0;
    std::list<Node> lru_;  // most recent first
    std::unordered_map<Key, std::list<Node>::iterator, KeyHash> index_;
    std::map<std::pair<int, FontStyle>, std::unique_ptr<TTF_Font, FontDeleter>> fonts_;
};

}  // namespace bv
