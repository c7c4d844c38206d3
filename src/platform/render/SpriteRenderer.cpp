/*
 * Draws a sprite, or a plain quad, as four screen-space corners with texture coordinates. DrawSize
 * gives the local size, the transform and camera place the corners, and StripFrame selects the
 * slice of the sheet.
 */
#include "platform/render/SpriteRenderer.h"

#include <array>

#include "platform/engine/GameObject.h"
#include "platform/render/Camera.h"
#include "platform/render/RenderDevice.h"
#include "platform/render/Sprite.h"

namespace bv {

Vector2 SpriteRenderer::DrawSize() const {
    // Setting one side alone also bypasses the sprite's size; the other stays 0 and Draw skips the
    // quad.
    if (size.x != 0 || size.y != 0 || !sprite) return size;
    const float ppu = sprite->pixelsPerUnit();
    // A 256x64 strip of 4 frames has 256 pixels per unit, so one frame is 64/256 = 0.25 units
    // square.
    const float frameWidth = static_cast<float>(sprite->width()) / static_cast<float>(frameCount > 0 ? frameCount : 1);
    return {frameWidth / ppu, static_cast<float>(sprite->height()) / ppu};
}

UvRect SpriteRenderer::StripFrame(int frame, int frameCount) {
    if (frameCount <= 1) return {};
    // The remainder keeps the sign: frame -1 of 4 gives -1, then 3, so u runs from 0.75 to 1.
    int f = frame % frameCount;
    if (f < 0) f += frameCount;
    const float step = 1.0f / static_cast<float>(frameCount);
    return {f * step, 0.0f, (f + 1) * step, 1.0f};
}

void SpriteRenderer::Draw(RenderDevice& device, const Camera& camera) {
    const Vector2 s = DrawSize();
    if (s.x == 0 || s.y == 0 || color.a <= 0) return;
    const float hx = s.x * 0.5f, hy = s.y * 0.5f;
    const Transform& t = transform();
    const std::array<Vector2, 4> corners{
        camera.WorldToScreenPoint(t.TransformPoint({-hx, hy})),
        camera.WorldToScreenPoint(t.TransformPoint({hx, hy})),
        camera.WorldToScreenPoint(t.TransformPoint({hx, -hy})),
        camera.WorldToScreenPoint(t.TransformPoint({-hx, -hy})),
    };
    UvRect uv = StripFrame(frame, frameCount);
    // Flipping swaps texture coordinates and leaves the corners alone.
    if (flipX) std::swap(uv.u0, uv.u1);
    if (flipY) std::swap(uv.v0, uv.v1);
    device.DrawQuad(sprite, corners, uv, color);
}

}  // namespace bv
