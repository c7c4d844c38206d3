#include "platform/render/RenderDevice.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>

#include "platform/engine/Log.h"
#include "platform/render/Picture.h"
#include "platform/render/Sprite.h"

namespace bv {
namespace {

Uint8 ToByte(float v) { return static_cast<Uint8>(std::lround(math::Clamp01(v) * 255.0f)); }

SDL_Color ToSdl(Color c) { return {ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)}; }

// SDL refuses a whole mesh when one texture coordinate lies outside 0..1, and
// cutting a quad to a clip or a frame out of a sheet lands a hair past 1 now
// and then (1.0000001). Such a hair is rounding and is taken back in; a
// coordinate further out is a fault upstream, passed on for SDL to refuse.
constexpr float kUvSlack = 1e-3f;
float ClampUv(float v) {
    if (v < 0 && v > -kUvSlack) return 0;
    if (v > 1 && v < 1 + kUvSlack) return 1;
    return v;
}

long long gRefusedMeshes = 0;

}  // namespace

void RenderDevice::TextureDeleter::operator()(SDL_Texture* t) const { SDL_DestroyTexture(t); }
void RenderDevice::SurfaceDeleter::operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }

RenderDevice::RenderDevice(SDL_Renderer* renderer) : renderer_(renderer), text_(renderer) {
    SDL_RendererInfo info;
    software_ = SDL_GetRendererInfo(renderer_, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    SDL_Surface* px = SDL_CreateRGBSurfaceWithFormat(0, 1, 1, 32, SDL_PIXELFORMAT_RGBA32);
    if (px) {
        SDL_FillRect(px, nullptr, SDL_MapRGBA(px->format, 255, 255, 255, 255));
        white_.reset(SDL_CreateTextureFromSurface(renderer_, px));
        SDL_FreeSurface(px);
    }
    if (!white_) Log::Error("RENDER", std::string("cannot make the white texture: ") + SDL_GetError());
    else SDL_SetTextureBlendMode(white_.get(), SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
}

RenderDevice::~RenderDevice() = default;

RenderDevice::Decoded RenderDevice::Decode(std::filesystem::path file, std::shared_ptr<const std::string> bytes,
                                           std::string name) {
    // Decoded once into 32-bit ARGB, the format SDL's blitters handle fastest.
    // Only pixels here, no renderer: this may run on a worker thread.
    Decoded out;
    SDL_Surface* loaded = bytes ? IMG_Load_RW(SDL_RWFromConstMem(bytes->data(), static_cast<int>(bytes->size())), 1)
                                : IMG_Load(file.c_str());
    if (loaded) {
        out.image.reset(SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0));
        SDL_FreeSurface(loaded);
    }
    if (!out.image) out.error = IMG_GetError();
    out.name = std::move(name);
    return out;
}

RenderDevice::SpriteTextures* RenderDevice::Load(const Sprite* sprite) {
    if (auto it = textures_.find(sprite); it != textures_.end()) return &it->second;
    const std::string* encoded = sprite->encoded();
    auto bytes = encoded ? std::make_shared<const std::string>(*encoded) : nullptr;
    std::string name = encoded ? sprite->path() : sprite->file().string();
    if (!decodeOffThread_) return Finish(sprite, Decode(sprite->file(), std::move(bytes), std::move(name)));
    // Pictures decoded for sprites not drawn since are taken in too, so they
    // never hold a worker's place.
    for (auto done = decoding_.begin(); done != decoding_.end();) {
        if (done->first == sprite || done->second.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
            ++done;
            continue;
        }
        const Sprite* other = done->first;
        Decoded decoded = done->second.get();
        done = decoding_.erase(done);
        Finish(other, std::move(decoded));
    }
    auto it = decoding_.find(sprite);
    if (it == decoding_.end()) {
        // A few at a time: the rest start as these finish, a frame or two later.
        if (decoding_.size() >= kMaxDecodesInFlight) return nullptr;
        decoding_.emplace(sprite, OnWorkerThread<Decoded>([file = sprite->file(), bytes = std::move(bytes),
                                                           name = std::move(name)]() mutable {
                              return Decode(std::move(file), std::move(bytes), std::move(name));
                          }));
        return nullptr;
    }
    if (it->second.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return nullptr;
    Decoded decoded = it->second.get();
    decoding_.erase(it);
    return Finish(sprite, std::move(decoded));
}

RenderDevice::SpriteTextures* RenderDevice::Finish(const Sprite* sprite, Decoded decoded) {
    SpriteTextures s;
    s.image = std::move(decoded.image);
    if (s.image) s.texture.reset(SDL_CreateTextureFromSurface(renderer_, s.image.get()));
    if (s.texture) {
        ++texturesLoaded_;
        SDL_SetTextureBlendMode(s.texture.get(), SDL_BLENDMODE_BLEND);
    } else {
        Log::Warning("RENDER", "cannot load sprite " + decoded.name +
                                   " (" + (decoded.error.empty() ? std::string(SDL_GetError()) : decoded.error) +
                                   "); drawing it white");
        s.image.reset();
    }
    // Without a software renderer the copies are never made: keep no pixels.
    if (!software_) s.image.reset();
    return &textures_.emplace(sprite, std::move(s)).first->second;
}

SDL_Texture* RenderDevice::TextureFor(const Sprite* sprite, bool& pending) {
    pending = false;
    if (!sprite) return white_.get();
    SpriteTextures* s = Load(sprite);
    if (!s) {
        pending = true;
        return nullptr;
    }
    return s->texture ? s->texture.get() : white_.get();
}

namespace {

// Mirrors a 32-bit surface in place.
void Mirror(SDL_Surface& surface, int flip) {
    auto* pixels = static_cast<Uint8*>(surface.pixels);
    const int w = surface.w, h = surface.h;
    if (flip & SDL_FLIP_HORIZONTAL)
        for (int y = 0; y < h; ++y) {
            auto* row = reinterpret_cast<Uint32*>(pixels + static_cast<size_t>(y) * static_cast<size_t>(surface.pitch));
            std::reverse(row, row + w);
        }
    if (flip & SDL_FLIP_VERTICAL)
        for (int top = 0, bottom = h - 1; top < bottom; ++top, --bottom)
            std::swap_ranges(pixels + static_cast<size_t>(top) * static_cast<size_t>(surface.pitch),
                             pixels + static_cast<size_t>(top) * static_cast<size_t>(surface.pitch) + static_cast<size_t>(w) * 4,
                             pixels + static_cast<size_t>(bottom) * static_cast<size_t>(surface.pitch));
}

}  // namespace

SDL_Texture* RenderDevice::PrescaledFor(SpriteTextures& s, int width, int height, int flip, int tint) {
    for (int i = 0; i < s.prescaledCount; ++i) {
        const Prescaled& p = s.prescaled[static_cast<size_t>(i)];
        if (p.width == width && p.height == height && p.flip == flip && p.tint == tint) return p.texture.get();
    }
    // A sprite animated through many sizes (a growing flash) keeps the first
    // few and draws the rest scaled, so memory stays bounded.
    if (!s.image || s.perTint[static_cast<size_t>(tint)] == kPrescaledPerSprite) return nullptr;
    std::unique_ptr<SDL_Surface, SurfaceDeleter> scaled(
        SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888));
    if (!scaled) return nullptr;
    // The same nearest-pixel scaling the renderer would do at every draw, done once.
    SDL_SetSurfaceBlendMode(s.image.get(), SDL_BLENDMODE_NONE);
    if (SDL_BlitScaled(s.image.get(), nullptr, scaled.get(), nullptr) != 0) return nullptr;
    if (flip != SDL_FLIP_NONE) Mirror(*scaled, flip);
    TexturePtr tex(SDL_CreateTextureFromSurface(renderer_, scaled.get()));
    if (!tex) return nullptr;
    SDL_SetTextureBlendMode(tex.get(), SDL_BLENDMODE_BLEND);
    Prescaled& slot = s.prescaled[static_cast<size_t>(s.prescaledCount++)];
    ++s.perTint[static_cast<size_t>(tint)];
    slot.width = width;
    slot.height = height;
    slot.flip = flip;
    slot.tint = tint;
    slot.texture = std::move(tex);
    ++prescaledCopies_;
    return slot.texture.get();
}

namespace {

// Upright and not mirrored: top and bottom edges level, left and right edges
// plumb, corners clockwise from the top left.
bool Upright(const std::array<Vector2, 4>& c) {
    constexpr float kEps = 1e-3f;
    return std::fabs(c[0].y - c[1].y) <= kEps && std::fabs(c[2].y - c[3].y) <= kEps &&
           std::fabs(c[0].x - c[3].x) <= kEps && std::fabs(c[1].x - c[2].x) <= kEps && c[1].x > c[0].x &&
           c[3].y > c[0].y;
}

}  // namespace

bool RenderDevice::DrawPrescaled(const Sprite* sprite, const std::array<Vector2, 4>& c, UvRect uv, Color color) {
    if (!Upright(c)) return false;
    const float w = c[1].x - c[0].x, h = c[3].y - c[0].y;
    if (w < 1 || h < 1) return false;
    int flip = SDL_FLIP_NONE;
    if (uv.u0 > uv.u1) {
        std::swap(uv.u0, uv.u1);
        flip |= SDL_FLIP_HORIZONTAL;
    }
    if (uv.v0 > uv.v1) {
        std::swap(uv.v0, uv.v1);
        flip |= SDL_FLIP_VERTICAL;
    }
    const float du = uv.u1 - uv.u0, dv = uv.v1 - uv.v0;
    if (du <= 0 || dv <= 0) return false;
    // The pixel size the renderer will blit at (it truncates, after its scale).
    float sx = 1, sy = 1;
    SDL_RenderGetScale(renderer_, &sx, &sy);
    const int pw = static_cast<int>(w * sx), ph = static_cast<int>(h * sy);
    // The whole image at the size that makes the drawn part exactly pw x ph.
    const int fullW = static_cast<int>(std::lround(static_cast<float>(pw) / du));
    const int fullH = static_cast<int>(std::lround(static_cast<float>(ph) / dv));
    if (pw < 1 || ph < 1 || fullW > 4096 || fullH > 4096) return false;
    SpriteTextures* s = Load(sprite);
    if (!s || !s->texture) return false;
    const SDL_Color k = ToSdl(color);
    const int tint = (k.r != 255 || k.g != 255 || k.b != 255 ? 1 : 0) | (k.a != 255 ? 2 : 0);
    SDL_Texture* tex = PrescaledFor(*s, fullW, fullH, flip, tint);
    if (!tex) return false;
    // The drawn part of a mirrored copy is the mirror of the part asked for.
    int srcX = static_cast<int>(std::lround(uv.u0 * static_cast<float>(fullW)));
    int srcY = static_cast<int>(std::lround(uv.v0 * static_cast<float>(fullH)));
    if (flip & SDL_FLIP_HORIZONTAL) srcX = fullW - srcX - pw;
    if (flip & SDL_FLIP_VERTICAL) srcY = fullH - srcY - ph;
    const SDL_Rect src{srcX, srcY, pw, ph};
    const SDL_FRect dst{c[0].x, c[0].y, w, h};
    SDL_SetTextureColorMod(tex, k.r, k.g, k.b);
    SDL_SetTextureAlphaMod(tex, k.a);
    return SDL_RenderCopyF(renderer_, tex, &src, &dst) == 0;
}

void RenderDevice::Clear(Color color) {
    SDL_Color c = ToSdl(color);
    SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
    SDL_RenderClear(renderer_);
}

void RenderDevice::SetClip(const Rect* clip) {
    hasClip_ = clip != nullptr;
    if (!clip) {
        SDL_RenderSetClipRect(renderer_, nullptr);
        return;
    }
    clip_ = *clip;
    const SDL_Rect r{static_cast<int>(std::floor(clip->x)), static_cast<int>(std::floor(clip->y)),
                     std::max(0, static_cast<int>(std::ceil(clip->w))), std::max(0, static_cast<int>(std::ceil(clip->h)))};
    SDL_RenderSetClipRect(renderer_, &r);
}

void RenderDevice::DrawQuad(const Sprite* sprite, const std::array<Vector2, 4>& in, UvRect uv, Color color) {
    std::array<Vector2, 4> corners = in;
    // The software renderer drops triangles that reach past the top or left of
    // a clip rectangle, so an upright quad is cut to the clip here instead.
    const bool upright = in[0].y == in[1].y && in[2].y == in[3].y && in[0].x == in[3].x && in[1].x == in[2].x &&
                         in[0].x < in[1].x && in[0].y < in[3].y;
    if (hasClip_ && upright) {
        const float x0 = std::max(in[0].x, clip_.x), x1 = std::min(in[1].x, clip_.x + clip_.w);
        const float y0 = std::max(in[0].y, clip_.y), y1 = std::min(in[3].y, clip_.y + clip_.h);
        if (x0 >= x1 || y0 >= y1) return;
        const float w = in[1].x - in[0].x, h = in[3].y - in[0].y;
        const float du = uv.u1 - uv.u0, dv = uv.v1 - uv.v0;
        uv = {uv.u0 + du * (x0 - in[0].x) / w, uv.v0 + dv * (y0 - in[0].y) / h, uv.u0 + du * (x1 - in[0].x) / w,
              uv.v0 + dv * (y1 - in[0].y) / h};
        corners = {Vector2{x0, y0}, Vector2{x1, y0}, Vector2{x1, y1}, Vector2{x0, y1}};
    }
    if (software_ && prescaling_ && sprite && DrawPrescaled(sprite, corners, uv, color)) return;
    if (software_ && !sprite && Upright(corners)) {
        // A plain upright quad (walls, bars) is a filled rectangle: no texture to stretch.
        const SDL_Color k = ToSdl(color);
        const SDL_FRect r{corners[0].x, corners[0].y, corners[1].x - corners[0].x, corners[3].y - corners[0].y};
        SDL_SetRenderDrawColor(renderer_, k.r, k.g, k.b, k.a);
        SDL_RenderFillRectF(renderer_, &r);
        return;
    }
    const std::array<Vertex2D, 4> v{{
        {corners[0], {uv.u0, uv.v0}, color},
        {corners[1], {uv.u1, uv.v0}, color},
        {corners[2], {uv.u1, uv.v1}, color},
        {corners[3], {uv.u0, uv.v1}, color},
    }};
    static constexpr std::array<int, 6> kIndices{0, 1, 2, 0, 2, 3};
    DrawTriangles(sprite, v, kIndices);
}

void RenderDevice::DrawTriangles(const Sprite* sprite, std::span<const Vertex2D> vertices, std::span<const int> indices) {
    if (vertices.empty() || indices.empty()) return;
    bool pending = false;
    SDL_Texture* tex = TextureFor(sprite, pending);
    if (pending) return;  // its picture is still being decoded
    sdlVertices_.resize(vertices.size() * sizeof(SDL_Vertex));
    auto* out = reinterpret_cast<SDL_Vertex*>(sdlVertices_.data());
    for (size_t i = 0; i < vertices.size(); ++i) {
        const Vertex2D& v = vertices[i];
        out[i] = SDL_Vertex{{v.position.x, v.position.y}, ToSdl(v.color), {ClampUv(v.uv.x), ClampUv(v.uv.y)}};
    }
    if (SDL_RenderGeometry(renderer_, tex, out, static_cast<int>(vertices.size()), indices.data(),
                           static_cast<int>(indices.size())) != 0) {
        ++gRefusedMeshes;
        // SDL's message carries the numbers; the sprite says which picture went missing.
        Log::Warning("RENDER", std::string("a mesh of ") + (sprite ? sprite->path() : std::string("plain colour")) +
                                   " was not drawn: " + SDL_GetError());
    }
}

long long RenderDevice::refusedMeshes() { return gRefusedMeshes; }

bool RenderDevice::DrawnFromGlyphs(std::string_view text) {
    // Digits have no kerning in our font and each glyph sits inside its
    // advance, so drawn side by side they give the string's own picture.
    constexpr size_t kLongest = 12;
    if (text.empty() || text.size() > kLongest) return false;
    size_t i = (text[0] == 'x' || text[0] == '-' || text[0] == '+') ? 1 : 0;
    if (i == text.size()) return false;
    for (; i < text.size(); ++i)
        if (text[i] < '0' || text[i] > '9') return false;
    return true;
}

const TextCache::Entry* RenderDevice::Glyph(char c, int pixelSize, FontStyle style) {
    return text_.Get(std::string_view(&c, 1), pixelSize, style);
}

Vector2 RenderDevice::MeasureText(std::string_view text, int pixelSize, FontStyle style) {
    if (DrawnFromGlyphs(text)) {
        Vector2 size{};
        for (char c : text) {
            const TextCache::Entry* g = Glyph(c, pixelSize, style);
            if (!g) return {};
            size.x += static_cast<float>(g->width);
            size.y = std::max(size.y, static_cast<float>(g->height));
        }
        return size;
    }
    const TextCache::Entry* e = text_.Get(text, pixelSize, style);
    return e ? Vector2{static_cast<float>(e->width), static_cast<float>(e->height)} : Vector2{};
}

void RenderDevice::DrawText(std::string_view text, int pixelSize, FontStyle style, Color color, Vector2 at,
                            TextAlign align) {
    const SDL_Color c = ToSdl(color);
    auto place = [&](float w) {
        float left = at.x;
        if (align == TextAlign::Center) left -= w * 0.5f;
        if (align == TextAlign::Right) left -= w;
        return left;
    };
    auto copy = [&](const TextCache::Entry& e, float left) {
        const float h = static_cast<float>(e.height);
        const SDL_FRect dst{left, at.y - h * 0.5f, static_cast<float>(e.width), h};
        SDL_SetTextureColorMod(e.texture, c.r, c.g, c.b);
        SDL_SetTextureAlphaMod(e.texture, c.a);
        SDL_RenderCopyF(renderer_, e.texture, nullptr, &dst);
    };
    if (DrawnFromGlyphs(text)) {
        const Vector2 size = MeasureText(text, pixelSize, style);
        if (size.x <= 0) return;
        float left = place(size.x);
        for (char ch : text) {
            const TextCache::Entry* g = Glyph(ch, pixelSize, style);
            if (!g) return;
            copy(*g, left);
            left += static_cast<float>(g->width);
        }
        return;
    }
    const TextCache::Entry* e = text_.Get(text, pixelSize, style);
    if (!e) return;
    copy(*e, place(static_cast<float>(e->width)));
}

}  // namespace bv
