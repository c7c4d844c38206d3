/*
 * Draws a sprite, or a plain tint, into a laid-out box as a single quad, a nine-part sliced grid
 * or a radial sweep. DrawUI settles the final colour and box, then picks one of the three. All
 * work in coordinates relative to the box centre with y up, and LocalToScreen turns each point
 * into screen pixels last.
 */
#include "platform/ui/Image.h"

#include <array>
#include <cmath>

#include "platform/render/RenderDevice.h"
#include "platform/render/Sprite.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/UIRect.h"

namespace bv {
namespace {

// A point given relative to the box centre (canvas units, y up) on the screen.
Vector2 LocalToScreen(const Canvas& canvas, const UIBox& box, Vector2 local) {
    // Rotation is applied in canvas space, where y is up, so positive angles turn
    // counter-clockwise on screen.
    if (box.rotation != 0) {
        const float r = box.rotation * kDeg2Rad, c = math::Cos(r), s = math::Sin(r);
        local = {local.x * c - local.y * s, local.x * s + local.y * c};
    }
    return canvas.CanvasToScreen(box.centre + local);
}

}  // namespace

void Image::DrawUI(RenderDevice& device, const Canvas& canvas, const UIBox& boxIn, Color tintMul) {
    const Color c = color * tintMul;
    // Rejecting empty boxes here also protects the division by box height below.
    if (c.a <= 0 || boxIn.size.x <= 0 || boxIn.size.y <= 0) return;
    UIBox box = boxIn;
    // Shrinks one side around the unchanged centre: a square sprite in a 200x100 box has aspect 1
    // against 2, so it is drawn 100x100.
    if (preserveAspect && sprite && sprite->height() > 0) {
        const float spriteAspect = static_cast<float>(sprite->width()) / static_cast<float>(sprite->height());
        if (box.size.x / box.size.y > spriteAspect)
            box.size.x = box.size.y * spriteAspect;
        else
            box.size.y = box.size.x / spriteAspect;
    }
    // Sliced images ignore fillAmount, since this branch returns before it is read.
    if (type == ImageType::Sliced && sprite && sprite->width() > 0 && sprite->height() > 0) {
        DrawSliced(device, canvas, box, c);
        return;
    }
    const float amount = type == ImageType::Filled ? math::Clamp01(fillAmount) : 1.0f;
    if (amount <= 0) return;
    // A full radial fill falls through to the plain quad, which covers the same area.
    if (type == ImageType::Filled && fillMethod == FillMethod::Radial360 && amount < 1.0f) {
        DrawRadial(device, canvas, box, c, amount);
        return;
    }
    const float hw = box.size.x * 0.5f, hh = box.size.y * 0.5f;
    const float right = -hw + box.size.x * amount;  // Horizontal fill grows from the left edge
    // The texture's right edge is cut at the same fraction as the quad, so a partial fill reveals
    // the sprite instead of squeezing it.
    device.DrawQuad(sprite,
                    {LocalToScreen(canvas, box, {-hw, hh}), LocalToScreen(canvas, box, {right, hh}),
                     LocalToScreen(canvas, box, {right, -hh}), LocalToScreen(canvas, box, {-hw, -hh})},
                    {0, 0, amount, 1}, c);
}

// Needs a sprite of non-zero size, which DrawUI checks, because the borders are divided by it.
void Image::DrawSliced(RenderDevice& device, const Canvas& canvas, const UIBox& box, Color c) {
    const float w = static_cast<float>(sprite->width()), h = static_cast<float>(sprite->height());
    const float hw = box.size.x * 0.5f, hh = box.size.y * 0.5f;
    // Corner sizes on the canvas, shrunk evenly when the box is too small for them.
    float l = border.left * pixelSize, r = border.right * pixelSize;
    float t = border.top * pixelSize, b = border.bottom * pixelSize;
    // Borders of 30 and 10 in a box 20 wide give k = 0.5, so they become 15 and 5 and the middle
    // column vanishes. The texture cuts stay put, so corners are squeezed, not cropped.
    if (l + r > box.size.x && l + r > 0) {
        const float k = box.size.x / (l + r);
        l *= k;
        r *= k;
    }
    if (t + b > box.size.y && t + b > 0) {
        const float k = box.size.y / (t + b);
        t *= k;
        b *= k;
    }
    // Column and row edges: local x left to right, local y top to bottom (y up).
    const std::array<float, 4> xs{-hw, -hw + l, hw - r, hw};
    const std::array<float, 4> ys{hh, hh - t, -hh + b, -hh};
    const std::array<float, 4> us{0, border.left / w, 1 - border.right / w, 1};
    const std::array<float, 4> vs{0, border.top / h, 1 - border.bottom / h, 1};
    // Upright boxes put their slice edges on whole pixels: adjacent quads
    // then meet exactly, with no seam where the renderer rounds their edges.
    const bool upright = box.rotation == 0;
    auto corner = [&](size_t col, size_t row) {
        Vector2 p = LocalToScreen(canvas, box, {xs[col], ys[row]});
        if (upright) p = {std::round(p.x), std::round(p.y)};
        return p;
    };
    for (size_t row = 0; row < 3; ++row) {
        for (size_t col = 0; col < 3; ++col) {
            // Skips columns and rows with no extent, such as those of a zero border.
            if (xs[col + 1] - xs[col] <= 0 || ys[row] - ys[row + 1] <= 0) continue;
            device.DrawQuad(sprite, {corner(col, row), corner(col + 1, row), corner(col + 1, row + 1), corner(col, row + 1)},
                            {us[col], vs[row], us[col + 1], vs[row + 1]}, c);
        }
    }
}

void Image::DrawRadial(RenderDevice& device, const Canvas& canvas, const UIBox& box, Color c, float amount) {
    const float hw = box.size.x * 0.5f, hh = box.size.y * 0.5f;
    const float end = amount * 2.0f * kPi;
    // Angles clockwise from 12 o'clock; the sweep bends at the corners it passes.
    const float a = math::Atan2(hw, hh);
    const std::array<float, 4> corners{a, kPi - a, kPi + a, 2.0f * kPi - a};
    // Casts a ray from the centre at theta and stops at the nearer of the vertical and horizontal
    // edges. A ray nearly parallel to an edge pair gets a huge distance, so the other pair
    // decides.
    auto boundary = [&](float theta) {
        const float sx = math::Sin(theta), cy = math::Cos(theta);
        const float tx = std::fabs(sx) > 1e-6f ? hw / std::fabs(sx) : 1e30f;
        const float ty = std::fabs(cy) > 1e-6f ? hh / std::fabs(cy) : 1e30f;
        const float t = std::min(tx, ty);
        return Vector2{sx * t, cy * t};
    };
    auto vertex = [&](Vector2 local) {
        return Vertex2D{LocalToScreen(canvas, box, local), {(local.x + hw) / box.size.x, (hh - local.y) / box.size.y}, c};
    };
    // Seven vertices make at most five triangles, hence 15 indices.
    std::array<Vertex2D, 7> v{};  // centre, start, up to four corners, end
    std::array<int, 15> idx{};
    int n = 0;
    v[n++] = vertex({0, 0});
    v[n++] = vertex(boundary(0));
    // Half of a square ends at 180 degrees, passing the corners at 45 and 135: five vertices,
    // three triangles. The strict comparison keeps a corner that coincides with the end from being
    // added twice.
    for (float corner : corners)
        if (corner < end) v[n++] = vertex(boundary(corner));
    v[n++] = vertex(boundary(end));
    int k = 0;
    // Builds a fan in which each triangle joins the centre to two neighbouring outline points.
    for (int i = 1; i + 1 < n; ++i) {
        idx[k++] = 0;
        idx[k++] = i;
        idx[k++] = i + 1;
    }
    device.DrawTriangles(sprite, std::span<const Vertex2D>(v.data(), static_cast<size_t>(n)),
                         std::span<const int>(idx.data(), static_cast<size_t>(k)));
}

}  // namespace bv
