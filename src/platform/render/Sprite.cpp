/*
 * Finds sprites by resource path and keeps them for the whole run. LoadSprite answers from the
 * cache when it can; otherwise it checks the path, reads the pixel size from the PNG's header and
 * caches the outcome, found or not. Each first lookup also adds to the named list, which Named
 * reads by index.
 */
#include "platform/render/Sprite.h"

#include <array>
#include <fstream>
#include <map>
#include <memory>
#include <vector>

#include "platform/engine/Log.h"
#include "platform/engine/Resources.h"

namespace bv {
namespace {

// Reads width and height from a PNG's IHDR chunk without decoding the image.
bool ReadPngSize(const std::filesystem::path& file, int& w, int& h) {
    std::ifstream in(file, std::ios::binary);
    std::array<unsigned char, 24> head{};
    // A file shorter than 24 bytes fails here.
    if (!in.read(reinterpret_cast<char*>(head.data()), head.size())) return false;
    static constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    for (int i = 0; i < 8; ++i)
        if (head[i] != kSignature[i]) return false;
    auto be32 = [&](int at) {
        return (head[at] << 24) | (head[at + 1] << 16) | (head[at + 2] << 8) | head[at + 3];
    };
    // Width and height are big-endian and follow the signature, the chunk length and the chunk
    // type (8 + 4 + 4 bytes). Bytes 0, 0, 2, 0 give 512.
    w = be32(16);
    h = be32(20);
    return w > 0 && h > 0;
}

// std::less<> lets find take a string_view without building a string. The sprites sit behind
// unique_ptr, so pointers handed out stay valid as the map grows.
std::map<std::string, std::unique_ptr<Sprite>, std::less<>>& Cache() {
    static std::map<std::string, std::unique_ptr<Sprite>, std::less<>> cache;
    return cache;
}

// In the order they were named (null for a missing one).
std::vector<const Sprite*>& NamedList() {
    static std::vector<const Sprite*> named;
    return named;
}

}  // namespace

size_t Sprite::namedCount() { return NamedList().size(); }
const Sprite* Sprite::Named(size_t i) { return i < NamedList().size() ? NamedList()[i] : nullptr; }

const Sprite* Resources::LoadSprite(std::string_view path) {
    auto& cache = Cache();
    if (auto it = cache.find(path); it != cache.end()) return it->second.get();
    std::unique_ptr<Sprite> sprite;
    // A refused path leaves the sprite null and is cached like a missing one.
    if (path.empty() || path.find("..") != std::string_view::npos || path.front() == '/') {
        Log::Warning("RESOURCES", "refused sprite path \"" + std::string(path) + "\"");
    } else {
        std::filesystem::path file = assetsDir() / "sprites" / (std::string(path) + ".png");
        int w = 0, h = 0;
        if (ReadPngSize(file, w, h))
            sprite = std::make_unique<Sprite>(std::string(path), file, w, h);
        else
            Log::Warning("RESOURCES", "no sprite " + file.string());
    }
    // Missing sprites are cached as null so the warning is logged once.
    const Sprite* made = cache.emplace(std::string(path), std::move(sprite)).first->second.get();
    NamedList().push_back(made);
    return made;
}

}  // namespace bv
