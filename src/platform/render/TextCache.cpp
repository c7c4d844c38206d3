/*
 * Turns strings into white SDL textures and keeps the most recently used ones. Get looks a key up
 * in a hash index whose values are iterators into a list ordered by last use: a hit moves its node
 * to the front, a miss drops the back node when the cache is full and rasterises into a new front
 * node. MakeTints then adds the textures for the other tint classes asked for. Index keys view
 * text held by the list's nodes, so both containers have to change together.
 */
#include "platform/render/TextCache.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <atomic>
#include <functional>

#include "platform/engine/Log.h"

namespace bv {
namespace {

constexpr const char* kRegularFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kBoldFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

std::atomic<uint64_t> gRasterizations{0};

}  // namespace

struct TextCache::Node {
    // The index key views this string, so it must not change while the node is indexed. List nodes
    // keep their address when reordered, so the view holds.
    std::string text;
    int pixelSize;
    FontStyle style;
    std::unique_ptr<SDL_Texture, TextureDeleter> texture;
    // The other tint classes' textures, and the pixels they are made from
    // (software renderer only).
    std::array<std::unique_ptr<SDL_Texture, TextureDeleter>, kTintClasses> tinted;
    std::unique_ptr<SDL_Surface, SurfaceDeleter> pixels;
    Entry entry;
    size_t bytes = 0;
};

void TextCache::TextureDeleter::operator()(SDL_Texture* t) const { SDL_DestroyTexture(t); }
void TextCache::SurfaceDeleter::operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
void TextCache::FontDeleter::operator()(TTF_Font* f) const { TTF_CloseFont(f); }

size_t TextCache::KeyHash::operator()(const Key& k) const {
    size_t h = std::hash<std::string_view>{}(k.text);
    return h ^ (static_cast<size_t>(k.pixelSize) * 0x9E3779B97F4A7C15ull) ^ static_cast<size_t>(k.style);
}

uint64_t TextCache::rasterizations() { return gRasterizations.load(); }

void RegisterWithFrame(SDL_Renderer* renderer, SDL_Texture* texture, int tint, int x, int y) {
    float sx = 1, sy = 1;
    SDL_RenderGetScale(renderer, &sx, &sy);
    // Any value but 255 would do to reach the class: tint 3 sets red to 0 and alpha to 128. Both
    // settings stay on the texture after the call.
    SDL_SetTextureColorMod(texture, (tint & 1) ? 0 : 255, 255, 255);
    SDL_SetTextureAlphaMod(texture, (tint & 2) ? 128 : 255);
    const SDL_Rect src{x, y, 1, 1};
    // One frame pixel, whatever the renderer's scale: an unscaled blit.
    const SDL_FRect dst{0, 0, 1 / sx, 1 / sy};
    SDL_RenderCopyF(renderer, texture, &src, &dst);
}

namespace {
// A fully see-through pixel of a 32-bit surface with alpha, or false.
bool ClearPixel(const SDL_Surface& s, int& x, int& y) {
    if (!s.format || s.format->BytesPerPixel != 4 || s.format->Amask == 0) return false;
    // Visits only the first and last rows: with h = 20 the step is 19, so y takes 0 and 19. With h
    // = 1 the step is held at 1, or the loop would not end.
    for (y = 0; y < s.h; y += std::max(1, s.h - 1))
        for (x = 0; x < s.w; ++x) {
            const Uint32 p = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s.pixels) +
                                                             static_cast<size_t>(y) * static_cast<size_t>(s.pitch))[x];
            if ((p & s.format->Amask) == 0) return true;
        }
    return false;
}
}  // namespace

// A capacity of 0 is raised to 1, because Get would otherwise drop the back of an empty list on
// its first miss.
TextCache::TextCache(SDL_Renderer* renderer, size_t capacity)
    : renderer_(renderer), capacity_(capacity > 0 ? capacity : 1) {
    if (TTF_Init() == 0)
        ttfReady_ = true;
    else
        Log::Error("RENDER", std::string("SDL_ttf failed to start: ") + TTF_GetError());
    index_.reserve(capacity_ * 2);
    SDL_RendererInfo info;
    perTint_ = renderer_ && SDL_GetRendererInfo(renderer_, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
}

TextCache::~TextCache() {
    // Textures go while the caller's renderer still exists, and fonts are closed before TTF_Quit
    // shuts the library they belong to.
    index_.clear();
    lru_.clear();
    fonts_.clear();
    if (ttfReady_) TTF_Quit();
}

TTF_Font* TextCache::Font(int pixelSize, FontStyle style) {
    auto key = std::make_pair(pixelSize, style);
    if (auto it = fonts_.find(key); it != fonts_.end()) return it->second.get();
    const char* file = style == FontStyle::Bold ? kBoldFont : kRegularFont;
    TTF_Font* font = ttfReady_ ? TTF_OpenFont(file, pixelSize) : nullptr;
    // A missing font is cached as null so the warning is logged once per size.
    if (!font && ttfReady_)
        Log::Error("RENDER", std::string("cannot open font ") + file + ": " + TTF_GetError());
    return fonts_.emplace(key, std::unique_ptr<TTF_Font, FontDeleter>(font)).first->second.get();
}

void TextCache::MakeTints(Node& node, unsigned tints) {
    for (int tint = 1; tint < kTintClasses; ++tint) {
        const size_t i = static_cast<size_t>(tint);
        // Bit n of `tints` asks for class n, so 0b1010 means classes 1 and 3. Classes already
        // filled in are skipped, which keeps repeated hits cheap.
        if ((tints & (1u << tint)) == 0 || node.entry.tinted[i]) continue;
        if (!node.pixels) {
            // Where the renderer keeps no blit state per texture, one serves all.
            node.entry.tinted[i] = node.texture.get();
            continue;
        }
        node.tinted[i].reset(SDL_CreateTextureFromSurface(renderer_, node.pixels.get()));
        if (!node.tinted[i]) {
            Log::Warning("RENDER", std::string("cannot make a text texture: ") + SDL_GetError());
            node.entry.tinted[i] = node.texture.get();  // drawn all the same, only slower
            continue;
        }
        // Blending has to be on before RegisterWithFrame, since a plain copy would overwrite the
        // frame's corner pixel.
        SDL_SetTextureBlendMode(node.tinted[i].get(), SDL_BLENDMODE_BLEND);
        node.entry.tinted[i] = node.tinted[i].get();
        if (int x = 0, y = 0; ClearPixel(*node.pixels, x, y)) RegisterWithFrame(renderer_, node.tinted[i].get(), tint, x, y);
        const size_t add = static_cast<size_t>(node.entry.width) * static_cast<size_t>(node.entry.height) * 4;
        node.bytes += add;
        bytes_ += add;
        ++tintCopies_;
    }
}

const TextCache::Entry* TextCache::Get(std::string_view text, int pixelSize, FontStyle style, unsigned tints) {
    if (text.empty() || pixelSize < 1 || pixelSize > kMaxPixelSize) return nullptr;
    if (auto it = index_.find(Key{text, pixelSize, style}); it != index_.end()) {
        // Splicing relinks the node without invalidating iterators, so the index needs no update.
        lru_.splice(lru_.begin(), lru_, it->second);
        Node& node = *it->second;
        if (!node.entry.texture) return nullptr;
        MakeTints(node, tints);
        return &node.entry;
    }
    TTF_Font* font = Font(pixelSize, style);
    if (!font) return nullptr;

    if (lru_.size() >= capacity_) {
        const Node& old = lru_.back();
        bytes_ -= old.bytes;
        // The index entry goes first: its key views old.text, which pop_back destroys.
        index_.erase(Key{old.text, old.pixelSize, old.style});
        lru_.pop_back();
    }
    lru_.push_front(Node{std::string(text), pixelSize, style, nullptr, {}, nullptr, {}, 0});
    Node& node = lru_.front();
    index_.emplace(Key{node.text, pixelSize, style}, lru_.begin());

    ++gRasterizations;
    // White, so one texture serves every colour through colour modulation.
    SDL_Surface* surface = TTF_RenderUTF8_Blended(font, node.text.c_str(), SDL_Color{255, 255, 255, 255});
    if (!surface) {
        Log::Warning("RENDER", "cannot rasterise text \"" + node.text + "\": " + TTF_GetError());
        return nullptr;  // kept as an empty entry so it is not retried every frame
    }
    node.texture.reset(SDL_CreateTextureFromSurface(renderer_, surface));
    node.entry = Entry{node.texture.get(), surface->w, surface->h, {}};
    // The surface ends up either owned by the node or freed here; its size was read above for that
    // reason.
    if (perTint_ && node.texture) node.pixels.reset(surface);
    else SDL_FreeSurface(surface);
    if (!node.texture) {
        Log::Warning("RENDER", std::string("cannot make a text texture: ") + SDL_GetError());
        // The node stays in the cache with a null texture, so later hits return null without
        // another attempt until it is evicted.
        node.entry = {};
        node.pixels.reset();
        return nullptr;
    }
    SDL_SetTextureBlendMode(node.texture.get(), SDL_BLENDMODE_BLEND);
    node.entry.tinted[0] = node.texture.get();
    if (int x = 0, y = 0; node.pixels && ClearPixel(*node.pixels, x, y)) RegisterWithFrame(renderer_, node.texture.get(), 0, x, y);
    // Four bytes a pixel, doubled when the pixels are kept: 100 x 20 gives 8000, or 16000 with
    // them. This assignment must come before MakeTints, which adds its copies to the same count.
    node.bytes = static_cast<size_t>(node.entry.width) * static_cast<size_t>(node.entry.height) * 4 *
                 (node.pixels ? 2 : 1);
    bytes_ += node.bytes;
    MakeTints(node, tints);
    return &node.entry;
}

}  // namespace bv
