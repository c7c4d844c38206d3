/*
 * Paints small game scenes in memory and packs them as PNG bytes. DrawPromoPictures gives Scene a
 * size, colours and a seed; Scene paints a Canvas from back to front, gradient, then bricks, then
 * balls, and hands the pixels to EncodePng, which wraps them in chunks. The random layout comes
 * from the seed alone, so the same arguments repeat the same scene.
 */
#include "routes/PromoPictures.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>

namespace bv::service {
namespace {

struct Rgb {
    float r, g, b;
};

Rgb Mix(Rgb a, Rgb b, float t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }

class Canvas {
public:
    // The fill of 255 makes each pixel opaque, and it stays so because Put never writes the fourth
    // byte.
    Canvas(int w, int h) : w_(w), h_(h), px_(static_cast<std::size_t>(w) * h * 4, 255) {}

    void Put(int x, int y, Rgb c, float alpha = 1.0f) {
        // Shapes may overlap the border, since outside pixels are dropped here. Callers also pass
        // a signed distance as alpha: zero or less paints nothing, and above 1 is capped below.
        if (x < 0 || y < 0 || x >= w_ || y >= h_ || alpha <= 0.0f) return;
        std::uint8_t* p = &px_[(static_cast<std::size_t>(y) * w_ + x) * 4];
        const float a = std::min(alpha, 1.0f);
        // Moves the old value towards the new one by a: 200 blended with 0 at 0.5 gives 100.
        // Colours must stay within 0 to 1 to fit a byte.
        p[0] = static_cast<std::uint8_t>(p[0] + (c.r * 255.0f - p[0]) * a);
        p[1] = static_cast<std::uint8_t>(p[1] + (c.g * 255.0f - p[1]) * a);
        p[2] = static_cast<std::uint8_t>(p[2] + (c.b * 255.0f - p[2]) * a);
    }
    void VerticalGradient(Rgb top, Rgb bottom) {
        // Dividing by h_ - 1 gives the last row exactly the bottom colour, and needs a height of
        // at least 2.
        for (int y = 0; y < h_; ++y)
            for (int x = 0; x < w_; ++x) Put(x, y, Mix(top, bottom, static_cast<float>(y) / (h_ - 1)));
    }
    // A rounded box with a soft edge, lighter along its top.
    void Brick(int x0, int y0, int w, int h, Rgb c) {
        const float r = std::min(w, h) * 0.2f;
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x) {
                // Distance outside an inner box set in by r, zero within it. With w and h of 57, r
                // is 11.4: halfway down the left side edge is 0, so alpha is 0.5, while at the
                // very corner edge is about -4.7 and nothing is painted.
                const float dx = std::max({static_cast<float>(x0) + r - x, 0.0f, x - (x0 + w - 1 - r)});
                const float dy = std::max({static_cast<float>(y0) + r - y, 0.0f, y - (y0 + h - 1 - r)});
                const float edge = r - std::sqrt(dx * dx + dy * dy);
                const float shade = 1.0f - 0.35f * static_cast<float>(y - y0) / h;
                Put(x, y, {c.r * shade, c.g * shade, c.b * shade}, edge + 0.5f);
            }
    }
    void Ball(float cx, float cy, float radius, Rgb c) {
        for (int y = static_cast<int>(cy - radius - 1); y <= cy + radius + 1; ++y)
            for (int x = static_cast<int>(cx - radius - 1); x <= cx + radius + 1; ++x) {
                const float d = std::hypot(x - cx, y - cy);
                // Distance from a point up and to the left of the centre, in radii. The colour is
                // white there and reaches the full ball colour at 0.625.
                const float glint = std::hypot(x - (cx - radius * 0.35f), y - (cy - radius * 0.35f)) / radius;
                Put(x, y, Mix({1, 1, 1}, c, std::clamp(glint * 1.6f, 0.0f, 1.0f)), radius - d + 0.5f);
            }
    }
    int w() const { return w_; }
    int h() const { return h_; }
    std::string Png() const { return EncodePng(w_, h_, px_); }

private:
    int w_, h_;
    std::vector<std::uint8_t> px_;
};

// A board of bricks across the top, a volley of balls rising from the bottom.
std::string Scene(int w, int h, Rgb top, Rgb bottom, Rgb brick, Rgb ball, unsigned seed) {
    Canvas c(w, h);
    c.VerticalGradient(top, bottom);
    // For 720 by 360 this gives 10 columns, cells of 72 and 2 rows. The inner max avoids dividing
    // by zero when h is below 5.
    const int cols = std::max(3, w / std::max(1, h / 5));
    const int cell = w / cols;
    const int rows = std::max(2, h / cell / 2);
    // Unsigned arithmetic wraps, which the generator relies on. Its low bits repeat quickly, so
    // next returns 15 higher ones.
    unsigned state = seed * 2654435761u + 1;
    auto next = [&state] {
        state = state * 1103515245u + 12345u;
        return (state >> 16) & 0x7fff;
    };
    for (int row = 0; row < rows; ++row)
        for (int col = 0; col < cols; ++col) {
            // About one cell in five stays empty. A gap uses one number and a brick two, so an
            // added or removed call shifts the rest of the layout.
            if (next() % 5 == 0) continue;
            const float t = static_cast<float>(next() % 100) / 100.0f;
            c.Brick(col * cell + cell / 10, row * cell + cell / 10, cell * 8 / 10, cell * 8 / 10,
                    Mix(brick, {1, 1, 1}, t * 0.4f));
        }
    const float radius = std::max(3.0f, cell * 0.16f);
    const int balls = 7;
    for (int i = 0; i < balls; ++i) {
        const float t = static_cast<float>(i) / (balls - 1);
        // The first ball sits two radii above the bottom. At t = 1 the centre is rows * cell +
        // radius * 2, which leaves a gap of one radius under the bricks.
        c.Ball(w * (0.2f + 0.5f * t), h - radius * 2 - t * (h - rows * cell - radius * 4), radius, ball);
    }
    return c.Png();
}

std::uint32_t Crc(const std::string& type, const std::string& data) {
    // PNG's checksum covers the type and the data but not the length; the second call continues
    // from the first one's result.
    uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(type.data()), static_cast<uInt>(type.size()));
    return static_cast<std::uint32_t>(
        crc32(crc, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

void Be32(std::string& out, std::uint32_t v) {
    // PNG numbers are big-endian: 720 becomes 00 00 02 D0.
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((v >> shift) & 0xff);
}

void Chunk(std::string& out, const std::string& type, const std::string& data) {
    Be32(out, static_cast<std::uint32_t>(data.size()));
    out += type;
    out += data;
    Be32(out, Crc(type, data));
}

}  // namespace

// Needs width * height * 4 bytes in rgba, rows from the top down without padding.
std::string EncodePng(int width, int height, const std::vector<std::uint8_t>& rgba) {
    std::string raw;
    raw.reserve(static_cast<std::size_t>(height) * (width * 4 + 1));
    for (int y = 0; y < height; ++y) {
        raw += '\0';  // filter: none
        raw.append(reinterpret_cast<const char*>(&rgba[static_cast<std::size_t>(y) * width * 4]),
                   static_cast<std::size_t>(width) * 4);
    }
    // Holds the room available going into compress2 and the bytes used coming out, hence the
    // resize after it.
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(packedSize, '\0');
    compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(raw.data()),
              static_cast<uLong>(raw.size()), 9);
    packed.resize(packedSize);

    std::string header;
    Be32(header, static_cast<std::uint32_t>(width));
    Be32(header, static_cast<std::uint32_t>(height));
    header += '\x08';  // 8 bits per channel
    header += '\x06';  // RGBA
    // Compression, filter and interlace methods, all zero, bring the header to its required 13
    // bytes.
    header += std::string(3, '\0');

    std::string png = "\x89PNG\r\n\x1a\n";
    // The order is fixed by the format: IHDR first, IEND last and empty.
    Chunk(png, "IHDR", header);
    Chunk(png, "IDAT", packed);
    Chunk(png, "IEND", "");
    return png;
}

// Each call draws all five pictures again. Their seeds differ, so the three tiles of equal size
// get different gaps and tints.
std::map<std::string, std::string> DrawPromoPictures() {
    std::map<std::string, std::string> pictures;
    pictures["banner"] = Scene(720, 360, {0.10f, 0.12f, 0.30f}, {0.35f, 0.15f, 0.45f}, {0.95f, 0.45f, 0.20f},
                               {1.0f, 0.9f, 0.3f}, 1);
    pictures["tile-1"] = Scene(320, 320, {0.05f, 0.30f, 0.30f}, {0.10f, 0.50f, 0.35f}, {0.95f, 0.80f, 0.25f},
                               {0.9f, 0.95f, 1.0f}, 2);
    pictures["tile-2"] = Scene(320, 320, {0.30f, 0.08f, 0.12f}, {0.55f, 0.20f, 0.15f}, {0.30f, 0.70f, 0.95f},
                               {1.0f, 1.0f, 0.8f}, 3);
    pictures["tile-3"] = Scene(320, 320, {0.12f, 0.12f, 0.12f}, {0.30f, 0.30f, 0.35f}, {0.55f, 0.90f, 0.40f},
                               {1.0f, 0.5f, 0.6f}, 4);
    pictures["icon"] = Scene(192, 192, {0.20f, 0.10f, 0.40f}, {0.10f, 0.30f, 0.60f}, {1.0f, 0.35f, 0.45f},
                             {1.0f, 1.0f, 1.0f}, 5);
    return pictures;
}

}  // namespace bv::service
