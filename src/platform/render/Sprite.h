#pragma once
// A sprite resource: a PNG under <assets>/sprites. The sprite itself is only
// metadata; the renderer turns it into a texture on first draw, so headless
// runs never decode pixels they do not show.
#include <filesystem>
#include <memory>
#include <string>

#include "platform/engine/Math.h"

namespace bv {

class Sprite {
public:
    Sprite(std::string path, std::filesystem::path file, int width, int height)
        : path_(std::move(path)), file_(std::move(file)), width_(width), height_(height) {}
    // A picture held in memory (downloaded, already checked): `encoded` is the
    // file's bytes, decoded by the renderer on first draw.
    Sprite(std::string path, std::shared_ptr<const std::string> encoded, int width, int height)
        : path_(std::move(path)), encoded_(std::move(encoded)), width_(width), height_(height) {}

    // Resource path, e.g. "Skin/ball".
    const std::string& path() const { return path_; }
    const std::filesystem::path& file() const { return file_; }
    // The encoded bytes of an in-memory picture; null for a file.
    const std::string* encoded() const { return encoded_.get(); }
    // The point of the picture that sits on its position: the centre, for every sprite of ours.
    Vector2 pivot() const { return {0.5f, 0.5f}; }
    // Pixel size of the image.
    int width() const { return width_; }
    int height() const { return height_; }
    // Sprites named so far (Resources::LoadSprite), in no set order; the
    // count grows by one with each new name. Missing ones are left out.
    static size_t namedCount();
    template <class Fn>
    static void ForEachNamed(Fn&& fn) {
        for (size_t i = 0; i < namedCount(); ++i)
            if (const Sprite* s = Named(i)) fn(*s);
    }
    static const Sprite* Named(size_t i);
    // Pixels per world unit: the longer side spans one unit, as a brick does.
    float pixelsPerUnit() const { return static_cast<float>(width_ > height_ ? width_ : height_); }

private:
    std::string path_;
    std::filesystem::path file_;
    std::shared_ptr<const std::string> encoded_;
    int width_;
    int height_;
};

}  // namespace bv
