#include "platform/render/RenderDevice.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <string>

#include "platform/engine/Log.h"
#include "platform/render/Picture.h"
#include "platform/render/Sprite.h"

namespace bv {
namespace {

// Clamping first keeps out-of-range colours from wrapping round; 0.5 becomes 127.5 and rounds to
// 128.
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
RenderDevice::CacheBytes gLastClosed;

struct DecodeHold {
    std::mutex lock;
    std::condition_variable released;
    bool held = false;
};
DecodeHold& Hold() {
    static DecodeHold hold;
    return hold;
}
void WaitWhileDecodesHeld() {
    DecodeHold& h = Hold();
    std::unique_lock<std::mutex> guard(h.lock);
    h.released.wait(guard, [&] { return !h.held; });
}

}  // namespace

void RenderDevice::TextureDeleter::operator()(SDL_Texture* t) const { SDL_DestroyTexture(t); }
void RenderDevice::SurfaceDeleter::operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }

RenderDevice::RenderDevice(SDL_Renderer* renderer)
    : renderer_(renderer), text_(renderer), namedPrepared_(Sprite::namedCount()) {
    SDL_RendererInfo info;
    software_ = SDL_GetRendererInfo(renderer_, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    SDL_Surface* px = SDL_CreateRGBSurfaceWithFormat(0, 1, 1, 32, SDL_PIXELFORMAT_RGBA32);
    if (px) {
        SDL_FillRect(px, nullptr, SDL_MapRGBA(px->format, 255, 255, 255, 255));
        white_.reset(SDL_CreateTextureFromSurface(renderer_, px));
        SDL_FreeSurface(px);
    }
    // Room for the largest mesh drawn (a radial fill has seven corners).
    sdlVertices_.reserve(64 * sizeof(SDL_Vertex));
    if (!white_) Log::Error("RENDER", std::string("cannot make the white texture: ") + SDL_GetError());
    else SDL_SetTextureBlendMode(white_.get(), SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
}

RenderDevice::~RenderDevice() {
    gLastClosed = {copyBytes_, text_.bytes(), pictureBytes_, static_cast<int>(pages_.size()), prescaledCopies_};
}

RenderDevice::CacheBytes RenderDevice::lastClosedCaches() { return gLastClosed; }

void RenderDevice::HoldDecodes(bool held) {
    DecodeHold& h = Hold();
    {
        std::lock_guard<std::mutex> guard(h.lock);
        h.held = held;
    }
    h.released.notify_all();
}

void RenderDevice::PrepareNamedSprites() {
    while (namedPrepared_ < Sprite::namedCount()) {
        const Sprite* sprite = Sprite::Named(namedPrepared_);
        // A big picture (a tutorial page, a backdrop) waits for its first
        // draw, so memory holds only the big ones shown.
        if (sprite && static_cast<long long>(sprite->width()) * sprite->height() <= kPreparedPicturePixels &&
            !Load(sprite))
            return;  // being decoded: looked at again next frame
        ++namedPrepared_;
    }
}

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
                              WaitWhileDecodesHeld();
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
        pictureBytes_ += static_cast<size_t>(s.image->w) * static_cast<size_t>(s.image->h) * 4 * (software_ ? 2 : 1);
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

// Writes the transpose of `from` (all of it) into the part `to` of a surface
// (to.w == from.h, to.h == from.w); both 32-bit.
void Transpose(const SDL_Surface& from, SDL_Surface& into, SDL_Rect to) {
    const auto* src = static_cast<const Uint8*>(from.pixels);
    auto* dst = static_cast<Uint8*>(into.pixels);
    for (int y = 0; y < to.h; ++y) {
        auto* out = reinterpret_cast<Uint32*>(dst + static_cast<size_t>(to.y + y) * static_cast<size_t>(into.pitch)) + to.x;
        for (int x = 0; x < to.w; ++x)
            out[x] = reinterpret_cast<const Uint32*>(src + static_cast<size_t>(x) * static_cast<size_t>(from.pitch))[y];
    }
}

// Mirrors the part `r` of a 32-bit surface in place.
void Mirror(SDL_Surface& surface, SDL_Rect r, int flip) {
    const size_t pitch = static_cast<size_t>(surface.pitch);
    auto* pixels = static_cast<Uint8*>(surface.pixels) + static_cast<size_t>(r.x) * 4;
    auto row = [&](int y) { return pixels + static_cast<size_t>(y) * pitch; };
    if (flip & SDL_FLIP_HORIZONTAL)
        for (int y = r.y; y < r.y + r.h; ++y) {
            auto* line = reinterpret_cast<Uint32*>(row(y));
            std::reverse(line, line + r.w);
        }
    if (flip & SDL_FLIP_VERTICAL)
        for (int top = r.y, bottom = r.y + r.h - 1; top < bottom; ++top, --bottom)
            std::swap_ranges(row(top), row(top) + static_cast<size_t>(r.w) * 4, row(bottom));
}

}  // namespace

void RenderDevice::SizeCopies() {
    if (pageSide_ > 0) return;
    // Pages and the budget follow the frame's pixel size: a frame twice as
    // wide draws every sprite four times the pixels.
    int w = 0, h = 0;
    if (SDL_GetRendererOutputSize(renderer_, &w, &h) != 0 || w <= 0 || h <= 0) w = h = 960;
    const int longest = std::max(w, h);
    pageSide_ = 256;
    while (pageSide_ < 2048 && pageSide_ < longest / 2) pageSide_ *= 2;
    copyBudget_ = static_cast<size_t>(kBudgetPages) * static_cast<size_t>(pageSide_) * static_cast<size_t>(pageSide_) * 4;
    pages_.reserve(kBudgetPages);
}

bool RenderDevice::PlaceInPage(int width, int height, int tint, CopyPage*& page, int& x, int& y) {
    if (width > pageSide_ || height > pageSide_) return false;
    // The first copy of all brings a page for every tint class, so the first
    // copy of a class in the middle of play finds one ready.
    if (pages_.empty())
        for (int t = 0; t < kTints; ++t)
            if (t != tint && !NewPage(t)) break;
    // Rows of like heights: a copy goes into the lowest open row it fits
    // (wasting little above it), else a new row starts as tall as it is.
    auto fit = [&](CopyPage& p) {
        if (p.tint != tint) return false;
        CopyPage::Row* best = nullptr;
        for (int i = 0; i < p.rowCount; ++i) {
            CopyPage::Row& row = p.rows[static_cast<size_t>(i)];
            if (row.h >= height && row.h <= height + height / 4 + 2 && row.x + width <= pageSide_ &&
                (!best || row.h < best->h))
                best = &row;
        }
        if (!best) {
            if (p.rowCount == static_cast<int>(p.rows.size()) || p.nextY + height > pageSide_) return false;
            best = &p.rows[static_cast<size_t>(p.rowCount++)];
            *best = {0, p.nextY, height};
            p.nextY += height;
        }
        page = &p;
        x = best->x;
        y = best->y;
        best->x += width;
        return true;
    };
    for (CopyPage& p : pages_)
        if (fit(p)) return true;
    return NewPage(tint) && fit(pages_.back());
}

void RenderDevice::ReserveCopyRoom() {
    if (!software_ || !prescaling_) return;
    SizeCopies();
    std::array<int, kTints> empty{};
    for (const CopyPage& p : pages_)
        if (p.rowCount == 0) ++empty[static_cast<size_t>(p.tint)];
    for (int tint = 0; tint < kTints; ++tint)
        for (int n = empty[static_cast<size_t>(tint)]; n < (tint == 0 ? kSparePlainPages : 1); ++n)
            if (!NewPage(tint)) return;
}

bool RenderDevice::NewPage(int tint) {
    const size_t bytes = static_cast<size_t>(pageSide_) * static_cast<size_t>(pageSide_) * 4;
    if (copyBytes_ + bytes > copyBudget_ || pages_.size() == pages_.capacity()) return false;
    CopyPage fresh;
    fresh.tint = tint;
    fresh.texture.reset(
        SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, pageSide_, pageSide_));
    void* pixels = nullptr;
    int pitch = 0;
    if (!fresh.texture || SDL_LockTexture(fresh.texture.get(), nullptr, &pixels, &pitch) != 0) return false;
    SDL_UnlockTexture(fresh.texture.get());
    fresh.pixels.reset(
        SDL_CreateRGBSurfaceWithFormatFrom(pixels, pageSide_, pageSide_, 32, pitch, SDL_PIXELFORMAT_ARGB8888));
    if (!fresh.pixels) return false;
    SDL_SetTextureBlendMode(fresh.texture.get(), SDL_BLENDMODE_BLEND);
    // A new page is clear: its last pixel stays so (rows fill from the top).
    RegisterWithFrame(renderer_, fresh.texture.get(), tint, pageSide_ - 1, pageSide_ - 1);
    copyBytes_ += bytes;
    pages_.push_back(std::move(fresh));
    return true;
}

const RenderDevice::Prescaled* RenderDevice::PrescaledFor(SpriteTextures& s, const SDL_Rect& part, int width,
                                                          int height, int flip, int tint) {
    for (int i = 0; i < s.prescaledCount; ++i) {
        const Prescaled& p = s.prescaled[static_cast<size_t>(i)];
        if (p.width == width && p.height == height && p.flip == flip && p.tint == tint && p.partX == part.x &&
            p.partY == part.y && p.partW == part.w && p.partH == part.h)
            return &p;
    }
    // A sprite animated through many sizes (a growing flash) keeps the first
    // few and draws the rest scaled, so memory stays bounded.
    if (!s.image || s.perTint[static_cast<size_t>(tint)] == kPrescaledPerSprite) return nullptr;
    SizeCopies();
    const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
    CopyPage* page = nullptr;
    int x = 0, y = 0;
    SDL_Texture* texture = nullptr;
    TexturePtr own;
    // The same nearest-pixel scaling the renderer would do at every draw,
    // done once (SDL_BlitScaled of an unblended picture is this stretch).
    // Turned a quarter, the picture is stretched to the turned size first.
    const bool turned = (flip & kTurned) != 0;
    const int mirror = flip & (SDL_FLIP_HORIZONTAL | SDL_FLIP_VERTICAL);
    SDL_Surface turnedScaled{};
    if (turned) {
        if (!turnScratch_ || turnScratch_->w < height || turnScratch_->h < width) {
            turnScratch_.reset(SDL_CreateRGBSurfaceWithFormat(
                0, std::max(height, turnScratch_ ? turnScratch_->w : 0),
                std::max(width, turnScratch_ ? turnScratch_->h : 0), 32, SDL_PIXELFORMAT_ARGB8888));
            if (!turnScratch_) return nullptr;
        }
        const SDL_Rect turnedPart{0, 0, height, width};
        if (SDL_SoftStretch(s.image.get(), &part, turnScratch_.get(), &turnedPart) != 0) return nullptr;
        // A view of just that part, for Transpose.
        turnedScaled = *turnScratch_;
        turnedScaled.w = height;
        turnedScaled.h = width;
    }
    auto fill = [&](SDL_Surface& into, SDL_Rect at) {
        if (turned) Transpose(turnedScaled, into, at);
        else if (SDL_SoftStretch(s.image.get(), &part, &into, &at) != 0) return false;
        if (mirror != SDL_FLIP_NONE) Mirror(into, at, mirror);
        return true;
    };
    if (PlaceInPage(width, height, tint, page, x, y)) {
        // Locking waits for any queued draw that still reads the page.
        void* locked = nullptr;
        int pitch = 0;
        if (SDL_LockTexture(page->texture.get(), nullptr, &locked, &pitch) != 0) return nullptr;
        const bool made = fill(*page->pixels, SDL_Rect{x, y, width, height});
        SDL_UnlockTexture(page->texture.get());
        if (!made) return nullptr;
        texture = page->texture.get();
    } else {
        if (copyBytes_ + bytes > copyBudget_) return nullptr;
        std::unique_ptr<SDL_Surface, SurfaceDeleter> scaled(
            SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888));
        if (!scaled || !fill(*scaled, SDL_Rect{0, 0, width, height})) return nullptr;
        own.reset(SDL_CreateTextureFromSurface(renderer_, scaled.get()));
        if (!own) return nullptr;
        SDL_SetTextureBlendMode(own.get(), SDL_BLENDMODE_BLEND);
        texture = own.get();
        copyBytes_ += bytes;
    }
    Prescaled& slot = s.prescaled[static_cast<size_t>(s.prescaledCount++)];
    ++s.perTint[static_cast<size_t>(tint)];
    slot.width = width;
    slot.height = height;
    slot.flip = flip;
    slot.tint = tint;
    slot.texture = texture;
    slot.x = x;
    slot.y = y;
    slot.own = std::move(own);
    slot.partX = part.x;
    slot.partY = part.y;
    slot.partW = part.w;
    slot.partH = part.h;
    ++prescaledCopies_;
    return &slot;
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

// A quad whose edges are level and plumb, in any corner order: its box, and
// whether the picture is turned a quarter (u running down the screen). A
// mirrored order (a negative scale, a half turn) is folded into `uv`, so that
// u grows rightwards (down, turned) and v downwards (rightwards, turned)
// exactly when the range runs forwards.
struct Placed {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool turned = false;
};
bool PlaceAxisAligned(const std::array<Vector2, 4>& c, UvRect& uv, Placed& out) {
    constexpr float kEps = 1e-3f;
    auto same = [](float a, float b) { return std::fabs(a - b) <= kEps; };
    out.x0 = std::min(c[0].x, c[2].x);
    out.x1 = std::max(c[0].x, c[2].x);
    out.y0 = std::min(c[0].y, c[2].y);
    out.y1 = std::max(c[0].y, c[2].y);
    if (same(c[0].y, c[1].y) && same(c[2].y, c[3].y) && same(c[0].x, c[3].x) && same(c[1].x, c[2].x)) {
        out.turned = false;
        if (c[1].x < c[0].x) std::swap(uv.u0, uv.u1);
        if (c[3].y < c[0].y) std::swap(uv.v0, uv.v1);
        return true;
    }
    if (same(c[0].x, c[1].x) && same(c[2].x, c[3].x) && same(c[0].y, c[3].y) && same(c[1].y, c[2].y)) {
        out.turned = true;
        if (c[1].y < c[0].y) std::swap(uv.u0, uv.u1);
        if (c[3].x < c[0].x) std::swap(uv.v0, uv.v1);
        return true;
    }
    return false;
}

}  // namespace

bool RenderDevice::DrawPrescaled(const Sprite* sprite, const std::array<Vector2, 4>& c, UvRect uv, Color color) {
    Placed box;
    if (!PlaceAxisAligned(c, uv, box)) return false;
    const float w = box.x1 - box.x0, h = box.y1 - box.y0;
    if (w < 1 || h < 1) return false;
    // Along the copy's x runs u (or v, turned a quarter); a coordinate range
    // that runs backwards is a mirror, made in the copy.
    float& across0 = box.turned ? uv.v0 : uv.u0;
    float& across1 = box.turned ? uv.v1 : uv.u1;
    float& down0 = box.turned ? uv.u0 : uv.v0;
    float& down1 = box.turned ? uv.u1 : uv.v1;
    int flip = box.turned ? kTurned : SDL_FLIP_NONE;
    if (across0 > across1) {
        std::swap(across0, across1);
        flip |= SDL_FLIP_HORIZONTAL;
    }
    if (down0 > down1) {
        std::swap(down0, down1);
        flip |= SDL_FLIP_VERTICAL;
    }
    if (across1 <= across0 || down1 <= down0) return false;
    // The pixel size the renderer will blit at (it truncates, after its scale).
    float sx = 1, sy = 1;
    SDL_RenderGetScale(renderer_, &sx, &sy);
    const int pw = static_cast<int>(w * sx), ph = static_cast<int>(h * sy);
    if (pw < 1 || ph < 1 || pw > 4096 || ph > 4096) return false;
    SpriteTextures* s = Load(sprite);
    if (!s || !s->texture || !s->image) return false;
    // The part of the picture drawn, in its pixels, cut as the renderer cuts
    // it from the texture coordinates (truncating), so the copy is the very
    // picture a stretched draw gives.
    const float uMin = ClampUv(box.turned ? down0 : across0), uMax = ClampUv(box.turned ? down1 : across1);
    const float vMin = ClampUv(box.turned ? across0 : down0), vMax = ClampUv(box.turned ? across1 : down1);
    const float iw = static_cast<float>(s->image->w), ih = static_cast<float>(s->image->h);
    SDL_Rect part{static_cast<int>(uMin * iw), static_cast<int>(vMin * ih), 0, 0};
    part.w = static_cast<int>(uMax * iw - static_cast<float>(part.x));
    part.h = static_cast<int>(vMax * ih - static_cast<float>(part.y));
    if (part.x < 0 || part.y < 0 || part.w < 1 || part.h < 1 || part.x + part.w > s->image->w ||
        part.y + part.h > s->image->h)
        return false;
    const SDL_Color k = ToSdl(color);
    const int tint = TintClassOf(k.r, k.g, k.b, k.a);
    const Prescaled* copy = PrescaledFor(*s, part, pw, ph, flip, tint);
    if (!copy) return false;
    SDL_Texture* tex = copy->texture;
    const SDL_Rect src{copy->x, copy->y, pw, ph};
    const SDL_FRect dst{box.x0, box.y0, w, h};
    if (preparing_) return true;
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
    if (preparing_) return;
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
    // A copy is blitted whole and the renderer's clip cuts the blit, so a
    // clipped sprite (a list scrolling under its mask) keeps one copy.
    if (software_ && prescaling_ && sprite && DrawPrescaled(sprite, in, uv, color)) return;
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
    if (preparing_) {
        bool pending = false;
        TextureFor(sprite, pending);
        return;
    }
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
    if (pending || preparing_) return;  // its picture is still being decoded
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

// "120", "x12" and "-5" qualify; "x" alone, "3.5" and anything over 12 characters do not.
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
    // The first number drawn at a size brings every glyph a number can have
    // at that size, each in every tint class (a brick's or a counter's colour
    // changes as it counts): counting on, to digits not shown yet, makes nothing.
    if (pixelSize >= 1 && pixelSize <= TextCache::kMaxPixelSize) {
        auto& made = glyphSizes_[style == FontStyle::Bold ? 1 : 0];
        if (!made[static_cast<size_t>(pixelSize)]) {
            made[static_cast<size_t>(pixelSize)] = true;
            for (char g : std::string_view(kNumberGlyphs))
                text_.Get(std::string_view(&g, 1), pixelSize, style, TextCache::kAllTints);
        }
    }
    return text_.Get(std::string_view(&c, 1), pixelSize, style, TextCache::kAllTints);
}

// Takes the same route as DrawText, so the two agree: widths add up and the tallest glyph sets the
// height. One missing glyph makes the whole size zero, and DrawText then draws nothing.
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
    const int tint = TintClassOf(c.r, c.g, c.b, c.a);
    auto place = [&](float w) {
        float left = at.x;
        if (align == TextAlign::Center) left -= w * 0.5f;
        if (align == TextAlign::Right) left -= w;
        return left;
    };
    auto copy = [&](const TextCache::Entry& e, float left) {
        const float h = static_cast<float>(e.height);
        const SDL_FRect dst{left, at.y - h * 0.5f, static_cast<float>(e.width), h};
        if (preparing_) return;
        SDL_Texture* texture = e.tinted[static_cast<size_t>(tint)];
        if (!texture) texture = e.texture;
        SDL_SetTextureColorMod(texture, c.r, c.g, c.b);
        SDL_SetTextureAlphaMod(texture, c.a);
        SDL_RenderCopyF(renderer_, texture, nullptr, &dst);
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
    const TextCache::Entry* e = text_.Get(text, pixelSize, style, 1u << tint);
    if (!e) return;
    copy(*e, place(static_cast<float>(e->width)));
}

}  // namespace bv
