#pragma once
// Rasterised strings, kept as white textures keyed by (text, pixel size,
// style) so a brick's number is drawn through SDL_ttf once, not every frame.
// Colour is applied per draw (texture colour/alpha modulation). Least recently
// used strings are dropped past the capacity.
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

namespace bv {

enum class FontStyle { Regular, Bold };
enum class TextAlign { Left, Center, Right };

class TextCache {
public:
    static constexpr size_t kDefaultCapacity = 512;
    static constexpr int kMaxPixelSize = 512;

    struct Entry {
        SDL_Texture* texture = nullptr;  // owned by the cache
        int width = 0;                   // pixels
        int height = 0;
    };

    // `renderer` is owned by the caller and must outlive the cache.
    explicit TextCache(SDL_Renderer* renderer, size_t capacity = kDefaultCapacity);
    ~TextCache();
    TextCache(const TextCache&) = delete;
    TextCache& operator=(const TextCache&) = delete;

    // The string's texture, rasterised on first use. Null for empty text, a
    // size outside 1..kMaxPixelSize or a missing font (logged once). The
    // pointer is valid until the next Get.
    const Entry* Get(std::string_view text, int pixelSize, FontStyle style);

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
    TTF_Font* Font(int pixelSize, FontStyle style);

    SDL_Renderer* renderer_;
    size_t capacity_;
    bool ttfReady_ = false;
    std::list<Node> lru_;  // most recent first
    std::unordered_map<Key, std::list<Node>::iterator, KeyHash> index_;
    std::map<std::pair<int, FontStyle>, std::unique_ptr<TTF_Font, FontDeleter>> fonts_;
};

}  // namespace bv
