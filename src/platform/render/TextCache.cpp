/*
 * Turns strings into SDL textures and keeps the recently used ones. Get looks in the index and
 * moves a hit to the front of the list; on a miss it finds the font, evicts the last node if full,
 * then adds and rasterises a new one. The list owns the text and textures, while the index holds
 * views and iterators into it, so an index entry must go before its node.
 */
#include "platform/render/TextCache.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <atomic>
#include <functional>

#include "platform/engine/Log.h"

namespace bv {
namespace {

constexpr const char* kRegularFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kBoldFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

std::atomic<uint64_t> gRasterizations{0};

}  // namespace

// List nodes stay at one address even when spliced, which keeps the index's views of text valid.
struct TextCache::Node {
    std::string text;
    int pixelSize;
    FontStyle style;
    std::unique_ptr<SDL_Texture, TextureDeleter> texture;
    Entry entry;
};

void TextCache::TextureDeleter::operator()(SDL_Texture* t) const { SDL_DestroyTexture(t); }
void TextCache::FontDeleter::operator()(TTF_Font* f) const { TTF_CloseFont(f); }

size_t TextCache::KeyHash::operator()(const Key& k) const {
    size_t h = std::hash<std::string_view>{}(k.text);
    return h ^ (static_cast<size_t>(k.pixelSize) * 0x9E3779B97F4A7C15ull) ^ static_cast<size_t>(k.style);
}

uint64_t TextCache::rasterizations() { return gRasterizations.load(); }

// Capacity 0 becomes 1, so eviction never calls back() on an empty list.
TextCache::TextCache(SDL_Renderer* renderer, size_t capacity)
    : renderer_(renderer), capacity_(capacity > 0 ? capacity : 1) {
    if (TTF_Init() == 0)
        ttfReady_ = true;
    else
        Log::Error("RENDER", std::string("SDL_ttf failed to start: ") + TTF_GetError());
    index_.reserve(capacity_ * 2);
}

TextCache::~TextCache() {
    // Index entries go before the strings they view, and fonts are closed before TTF_Quit shuts
    // the library down.
    index_.clear();
    lru_.clear();
    fonts_.clear();
    if (ttfReady_) TTF_Quit();
}

TTF_Font* TextCache::Font(int pixelSize, FontStyle style) {
    auto key = std::make_pair(pixelSize, style);
    if (auto it = fonts_.find(key); it != fonts_.end()) return it->second.get();
    const char* file = style == FontStyle::Bold ? kBoldFont : kRegularFont;
    // If SDL_ttf did not start, null is cached without another log line, as the constructor has
    // already reported it.
    TTF_Font* font = ttfReady_ ? TTF_OpenFont(file, pixelSize) : nullptr;
    // A missing font is cached as null so the warning is logged once per size.
    if (!font && ttfReady_)
        Log::Error("RENDER", std::string("cannot open font ") + file + ": " + TTF_GetError());
    return fonts_.emplace(key, std::unique_ptr<TTF_Font, FontDeleter>(font)).first->second.get();
}

const TextCache::Entry* TextCache::Get(std::string_view text, int pixelSize, FontStyle style) {
    if (text.empty() || pixelSize < 1 || pixelSize > kMaxPixelSize) return nullptr;
    // The lookup key borrows the caller's text, so a hit copies no string.
    if (auto it = index_.find(Key{text, pixelSize, style}); it != index_.end()) {
        lru_.splice(lru_.begin(), lru_, it->second);
        // An entry without a texture marks an earlier failure and still returns null.
        return it->second->entry.texture ? &it->second->entry : nullptr;
    }
    TTF_Font* font = Font(pixelSize, style);
    // Leaving before the eviction means a missing font pushes no cached string out.
    if (!font) return nullptr;

    if (lru_.size() >= capacity_) {
        const Node& old = lru_.back();
        // The key views old.text, so it must be erased while the node still exists.
        index_.erase(Key{old.text, old.pixelSize, old.style});
        lru_.pop_back();
    }
    lru_.push_front(Node{std::string(text), pixelSize, style, nullptr, {}});
    Node& node = lru_.front();
    // Views the node's own copy, since the caller's text may not outlive this call.
    index_.emplace(Key{node.text, pixelSize, style}, lru_.begin());

    // Counts attempts, so a string that fails below is included.
    ++gRasterizations;
    // White, so one texture serves every colour through colour modulation.
    SDL_Surface* surface = TTF_RenderUTF8_Blended(font, node.text.c_str(), SDL_Color{255, 255, 255, 255});
    if (!surface) {
        Log::Warning("RENDER", "cannot rasterise text \"" + node.text + "\": " + TTF_GetError());
        return nullptr;  // kept as an empty entry so it is not retried every frame
    }
    node.texture.reset(SDL_CreateTextureFromSurface(renderer_, surface));
    // The size is copied out before the surface is freed.
    node.entry = Entry{node.texture.get(), surface->w, surface->h};
    SDL_FreeSurface(surface);
    if (!node.texture) {
        Log::Warning("RENDER", std::string("cannot make a text texture: ") + SDL_GetError());
        node.entry = {};
        return nullptr;
    }
    SDL_SetTextureBlendMode(node.texture.get(), SDL_BLENDMODE_BLEND);
    return &node.entry;
}

}  // namespace bv
