#pragma once
// The cross-promotion pictures the service serves at /pictures/<name>.png,
// drawn at start-up (no image files ship with the service): a wide banner, three
// small tiles and an app icon, each a little scene of bricks and balls in its
// own colours.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace bv::service {

// Name (without ".png") to the PNG file's bytes.
std::map<std::string, std::string> DrawPromoPictures();

// An 8-bit RGBA image, row by row, as a PNG file.
std::string EncodePng(int width, int height, const std::vector<std::uint8_t>& rgba);

}  // namespace bv::service
