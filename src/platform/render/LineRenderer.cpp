/*
 * Turns a list of points into screen-space quads, one per segment or a run of dots. Points go
 * through WorldPoint into world space, then through the camera to pixels. Dot spacing is stepped
 * in world units before the camera is applied.
 */
#include "platform/render/LineRenderer.h"

#include <array>
#include <string>

#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/render/Camera.h"
#include "platform/render/RenderDevice.h"

namespace bv {
namespace {
// A spacing this small would spend the frame on dots.
constexpr float kMinDotSpacing = 0.01f;
}  // namespace

// Growing the list fills the gap with p: index 4 on a two-point list sets points 2, 3 and 4. The
// repeated points make zero-length segments, which Draw skips.
void LineRenderer::SetPosition(int index, Vector2 p) {
    if (index < 0) {
        Log::Warning("RENDER", "line point index " + std::to_string(index) + " refused");
        return;
    }
    if (static_cast<size_t>(index) >= positions.size()) positions.resize(static_cast<size_t>(index) + 1, p);
    positions[static_cast<size_t>(index)] = p;
}

Vector2 LineRenderer::WorldPoint(size_t i) const {
    return useWorldSpace ? positions[i] : transform().TransformPoint(positions[i]);
}

void LineRenderer::Draw(RenderDevice& device, const Camera& camera) {
    if (positions.size() < 2 || width <= 0 || color.a <= 0) return;
    const float ppu = camera.pixelsPerUnit();
    if (!dotted) {
        const float half = width * 0.5f * ppu;
        for (size_t i = 0; i + 1 < positions.size(); ++i) {
            const Vector2 a = camera.WorldToScreenPoint(WorldPoint(i));
            const Vector2 b = camera.WorldToScreenPoint(WorldPoint(i + 1));
            const Vector2 d = (b - a).Normalized();
            // Coincident points give no direction, so there is no normal to widen along.
            if (d == Vector2{}) continue;
            const Vector2 n{-d.y * half, d.x * half};
            device.DrawQuad(nullptr, {a + n, b + n, b - n, a - n}, {}, color);
        }
        return;
    }
    const float spacing = dotSpacing < kMinDotSpacing ? kMinDotSpacing : dotSpacing;
    const float half = width * 0.5f * ppu;
    float next = 0;  // distance from the segment's start to the next dot
    for (size_t i = 0; i + 1 < positions.size(); ++i) {
        const Vector2 a = WorldPoint(i), b = WorldPoint(i + 1);
        const float len = Vector2::Distance(a, b);
        if (len <= 0) continue;
        const Vector2 dir = (b - a) / len;
        float s = next;
        for (; s <= len; s += spacing) {
            const Vector2 c = camera.WorldToScreenPoint(a + dir * s);
            device.DrawQuad(dotSprite, {c + Vector2{-half, -half}, c + Vector2{half, -half}, c + Vector2{half, half},
                                        c + Vector2{-half, half}},
                            {}, color);
        }
        // The unused spacing carries over the corner: with spacing 0.3 and a segment of 1.0, dots
        // fall at 0, 0.3, 0.6 and 0.9, s ends at 1.2, and the next segment starts at 0.2.
        next = s - len;
    }
}

}  // namespace bv
