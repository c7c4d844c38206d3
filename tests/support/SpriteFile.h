#pragma once
// A shipped sprite's bytes, for tests that serve or decode a real PNG.
#include <fstream>
#include <sstream>
#include <string>

namespace bv::test {

// path is relative to assets/sprites, e.g. "Skin/Panda.png"; empty when missing.
inline std::string SpriteFile(const char* path) {
    std::ifstream in(std::string(BV_DEFAULT_ASSETS_DIR) + "/sprites/" + path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace bv::test
