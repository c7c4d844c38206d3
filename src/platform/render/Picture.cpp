/*
 * Checks an encoded picture in rising order of cost: byte count, then the pixel size in its PNG or
 * JPEG header, then a full decode whose pixels are thrown away. Only a picture that passes all
 * three becomes a Sprite, built from a copy of the encoded bytes and the decoded size. Each
 * refusal leaves through one helper that records the reason. A separate function runs a job on a
 * detached SDL thread, or on the caller's thread if none can be started.
 */
#include "platform/render/Picture.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstdint>
#include <optional>

#include "platform/render/Sprite.h"

namespace bv {
namespace {

struct Size {
    std::uint32_t width = 0, height = 0;
};

// The caller must have checked that at + n lies within b, since indexing is unchecked. Bytes 0x02
// 0x1C give 2 * 256 + 28 = 540; the unsigned cast keeps bytes above 0x7F from sign-extending into
// the higher bits.
std::uint32_t BigEndian(std::string_view b, std::size_t at, int n) {
    std::uint32_t v = 0;
    for (int i = 0; i < n; ++i) v = (v << 8) | static_cast<unsigned char>(b[at + i]);
    return v;
}

std::optional<Size> PngSize(std::string_view b) {
    static constexpr std::string_view kSignature("\x89PNG\r\n\x1a\n", 8);
    // 24 bytes reach just past the height: signature 8, chunk length 4, chunk type 4, width 4,
    // height 4.
    if (b.size() < 24 || b.substr(0, 8) != kSignature || b.substr(12, 4) != "IHDR") return std::nullopt;
    return Size{BigEndian(b, 16, 4), BigEndian(b, 20, 4)};
}

std::optional<Size> JpegSize(std::string_view b) {
    if (b.size() < 4 || static_cast<unsigned char>(b[0]) != 0xFF || static_cast<unsigned char>(b[1]) != 0xD8)
        return std::nullopt;
    std::size_t at = 2;
    while (at + 4 <= b.size()) {
        if (static_cast<unsigned char>(b[at]) != 0xFF) return std::nullopt;
        const auto marker = static_cast<unsigned char>(b[at + 1]);
        if (marker == 0xFF) {  // fill byte
            ++at;
            continue;
        }
        const std::uint32_t length = BigEndian(b, at + 2, 2);
        // C4, C8 and CC lie within the frame header range but are not frame headers, so they are
        // skipped like other segments.
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            if (at + 9 > b.size()) return std::nullopt;
            // Height is stored before width, after the marker, length and one precision byte.
            return Size{BigEndian(b, at + 7, 2), BigEndian(b, at + 5, 2)};
        }
        if (length < 2) return std::nullopt;
        // The length counts its own two bytes but not the marker's: a segment at 2 with length 16
        // puts the next marker at 20.
        at += 2 + length;
    }
    return std::nullopt;
}

std::shared_ptr<const Sprite> Refuse(std::string* why, std::string reason) {
    if (why) *why = std::move(reason);
    return nullptr;
}

}  // namespace

std::shared_ptr<const Sprite> DecodePicture(std::string_view bytes, std::string name, const PictureLimits& limits,
                                            std::string* why) {
    if (bytes.empty()) return Refuse(why, "no bytes");
    if (bytes.size() > limits.maxBytes)
        return Refuse(why, std::to_string(bytes.size()) + " bytes, more than " + std::to_string(limits.maxBytes));
    std::optional<Size> size = PngSize(bytes);
    if (!size) size = JpegSize(bytes);
    if (!size) return Refuse(why, "not a PNG or JPEG picture");
    // Compared unsigned, so a huge PNG side stays huge instead of turning negative and passing.
    const auto side = static_cast<std::uint32_t>(limits.maxSide);
    if (size->width == 0 || size->height == 0 || size->width > side || size->height > side)
        return Refuse(why, std::to_string(size->width) + " x " + std::to_string(size->height) +
                               " pixels; each side must be 1 to " + std::to_string(limits.maxSide));
    // A full decode: a picture whose data is cut or damaged fails here, not at draw time.
    SDL_Surface* surface = IMG_Load_RW(SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size())), 1);
    if (!surface) return Refuse(why, std::string("cannot decode: ") + IMG_GetError());
    const int width = surface->w, height = surface->h;
    SDL_FreeSurface(surface);
    if (static_cast<std::uint32_t>(width) != size->width || static_cast<std::uint32_t>(height) != size->height)
        return Refuse(why, "the decoded size differs from the header's");
    return std::make_shared<const Sprite>(std::move(name), std::make_shared<const std::string>(bytes), width, height);
}

void RunOnWorkerThread(std::function<void()> work) {
    // On the heap because the thread may outlive this call; whichever side runs the job also
    // deletes it.
    auto* job = new std::function<void()>(std::move(work));
    SDL_Thread* thread = SDL_CreateThread(
        [](void* data) -> int {
            std::unique_ptr<std::function<void()>> run(static_cast<std::function<void()>*>(data));
            (*run)();
            return 0;
        },
        "bv-decode", job);
    if (!thread) {
        // No thread to be had: the work is done here, late rather than never.
        std::unique_ptr<std::function<void()>> run(job);
        (*run)();
        return;
    }
    SDL_DetachThread(thread);
}

}  // namespace bv
