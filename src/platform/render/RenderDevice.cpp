#include "platform/render/RenderDevice.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/engine/Log.h"
#include "platform/render/Sprite.h"

namespace bv {
namespace {

Uint8 ToByte(float v) { return static_cast<Uint8>(std::lround(math::Clamp01(v) * 255.0f)); }

SDL_Color ToSdl(Color c) { return {ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)}; }

}  // namespace

void RenderDevice::TextureDeleter::operator()(SDL_Texture* t) const { SDL_DestroyTexture(t); }

RenderDevice::RenderDevice(SDL_Renderer* renderer) : renderer_(renderer), text_(renderer) {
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

SDL_Texture* RenderDevice::TextureFor(const Sprite* sprite) {
    if (!sprite) return white_.get();
    if (auto it = textures_.find(sprite); it != textures_.end()) return it->second ? it->second.get() : white_.get();
    const std::string* encoded = sprite->encoded();
    TexturePtr tex(encoded ? IMG_LoadTexture_RW(renderer_,
                                                SDL_RWFromConstMem(encoded->data(), static_cast<int>(encoded->size())), 1)
                           : IMG_LoadTexture(renderer_, sprite->file().c_str()));
    if (tex) {
        ++texturesLoaded_;
        SDL_SetTextureBlendMode(tex.get(), SDL_BLENDMODE_BLEND);
    } else {
        Log::Warning("RENDER", "cannot load sprite " + (encoded ? sprite->path() : sprite->file().string()) + " (" +
                                   IMG_GetError() +
                                   "); drawing it white");
    }
    SDL_Texture* raw = tex ? tex.get() : white_.get();
    textures_.emplace(sprite, std::move(tex));
    return raw;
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
    SDL_Texture* tex = TextureFor(sprite);
    sdlVertices_.resize(vertices.size() * sizeof(SDL_Vertex));
    auto* out = reinterpret_cast<SDL_Vertex*>(sdlVertices_.data());
    for (size_t i = 0; i < vertices.size(); ++i) {
        const Vertex2D& v = vertices[i];
        out[i] = SDL_Vertex{{v.position.x, v.position.y}, ToSdl(v.color), {v.uv.x, v.uv.y}};
    }
    if (SDL_RenderGeometry(renderer_, tex, out, static_cast<int>(vertices.size()), indices.data(),
                           static_cast<int>(indices.size())) != 0) {
        static bool logged = false;
        if (!logged) Log::Warning("RENDER", std::string("geometry draw failed: ") + SDL_GetError());
        logged = true;
    }
}

Vector2 RenderDevice::MeasureText(std::string_view text, int pixelSize, FontStyle style) {
    const TextCache::Entry* e = text_.Get(text, pixelSize, style);
    return e ? Vector2{static_cast<float>(e->width), static_cast<float>(e->height)} : Vector2{};
}

void RenderDevice::DrawText(std::string_view text, int pixelSize, FontStyle style, Color color, Vector2 at,
                            TextAlign align) {
    const TextCache::Entry* e = text_.Get(text, pixelSize, style);
    if (!e) return;
    const float w = static_cast<float>(e->width), h = static_cast<float>(e->height);
    float left = at.x;
    if (align == TextAlign::Center) left -= w * 0.5f;
    if (align == TextAlign::Right) left -= w;
    const SDL_FRect dst{left, at.y - h * 0.5f, w, h};
    const SDL_Color c = ToSdl(color);
    SDL_SetTextureColorMod(e->texture, c.r, c.g, c.b);
    SDL_SetTextureAlphaMod(e->texture, c.a);
    SDL_RenderCopyF(renderer_, e->texture, nullptr, &dst);
}

}  // namespace bv
