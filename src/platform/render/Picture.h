#pragma once
// Pictures that arrive over the network (the cross-promotion tiles): checked
// and decoded before the game holds them, so a broken or hostile file is
// refused here and never reaches the renderer. PNG and JPEG only; the pixel
// size is read from the header and checked before anything is decoded, so a
// small file that claims a huge image costs nothing.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace bv {

class Sprite;

struct PictureLimits {
    std::size_t maxBytes = 2 << 20;
    int maxSide = 2048;  // pixels, each side
};

// A sprite over the whole picture with its pivot at the centre, holding the
// encoded bytes (the renderer makes its texture on first draw), or null with
// `why` set. `name` is the sprite's resource path in log lines.
std::shared_ptr<const Sprite> DecodePicture(std::string_view bytes, std::string name, const PictureLimits& limits,
                                            std::string* why);

}  // namespace bv
