/*
 * Takes a submitted form body apart and judges whether a file's bytes are a usable picture.
 * ParseMultipart walks the body from delimiter to delimiter and copies the data of the parts out,
 * so the result does not point into the request. A malformed body yields nothing at all, not the
 * parts read so far. CheckPicture works separately, on the bytes of one file: it returns type and
 * size, or nothing with a reason in `why`. The two share no state.
 */
#include "console/Upload.h"

#include <cctype>

namespace bv::service {
namespace {

// The cast to unsigned char matters: std::tolower is undefined for negative values, which bytes
// above 127 become where char is signed.
std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// `key="value"` (or key=value) out of a header value such as Content-Disposition.
std::string HeaderParam(std::string_view header, std::string_view key) {
    std::size_t at = 0;
    // The search runs on a lower-cased copy and the value is cut from the original, since a
    // boundary is case-sensitive. `key` itself must be passed in lower case.
    const std::string lower = Lower(header);
    while ((at = lower.find(std::string(key) + "=", at)) != std::string::npos) {
        // Keeps a key from matching the tail of a longer one: in `form-data; filename="a.png";
        // name="pic"`, the first "name=" follows the 'e' of "filename" and is skipped, the second
        // follows a space.
        const bool boundaryBefore = at == 0 || lower[at - 1] == ';' || lower[at - 1] == ' ';
        at += key.size() + 1;
        if (!boundaryBefore) continue;
        if (at < header.size() && header[at] == '"') {
            const std::size_t end = header.find('"', at + 1);
            // An unclosed quote gives the same "" as a missing key.
            if (end == std::string_view::npos) return "";
            return std::string(header.substr(at + 1, end - at - 1));
        }
        const std::size_t end = header.find(';', at);
        return std::string(header.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
    }
    return "";
}

// Big-endian: bytes 0x01 0x2c give 1 * 256 + 44 = 300. The caller checks that both bytes are
// there.
unsigned Be16(std::string_view b, std::size_t at) {
    return (static_cast<unsigned char>(b[at]) << 8) | static_cast<unsigned char>(b[at + 1]);
}
unsigned long Be32(std::string_view b, std::size_t at) {
    return (static_cast<unsigned long>(Be16(b, at)) << 16) | Be16(b, at + 2);
}

}  // namespace

std::optional<std::multimap<std::string, UploadPart>> ParseMultipart(std::string_view contentType, std::string_view body) {
    if (Lower(contentType).rfind("multipart/form-data", 0) != 0) return std::nullopt;
    const std::string boundary = HeaderParam(contentType, "boundary");
    if (boundary.empty() || boundary.size() > 200) return std::nullopt;
    const std::string delimiter = "--" + boundary;
    std::multimap<std::string, UploadPart> parts;
    std::size_t at = body.find(delimiter);
    if (at == std::string_view::npos) return std::nullopt;
    while (true) {
        // At the top of the loop `at` stands on the "--" of a delimiter. What follows decides:
        // "--" ends the body, a line break opens another part.
        at += delimiter.size();
        if (body.substr(at, 2) == "--") return parts;  // the closing delimiter
        if (body.substr(at, 2) != "\r\n") return std::nullopt;
        at += 2;
        const std::size_t headersEnd = body.find("\r\n\r\n", at);
        if (headersEnd == std::string_view::npos) return std::nullopt;
        std::string name;
        UploadPart part;
        std::string_view headers = body.substr(at, headersEnd - at);
        while (!headers.empty()) {
            const std::size_t eol = headers.find("\r\n");
            const std::string_view line = headers.substr(0, eol);
            const std::size_t colon = line.find(':');
            if (colon != std::string_view::npos) {
                const std::string key = Lower(line.substr(0, colon));
                std::string_view value = line.substr(colon + 1);
                while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
                if (key == "content-disposition") {
                    name = HeaderParam(value, "name");
                    part.filename = HeaderParam(value, "filename");
                } else if (key == "content-type") {
                    part.contentType = std::string(value);
                }
            }
            if (eol == std::string_view::npos) break;
            headers.remove_prefix(eol + 2);
        }
        const std::size_t dataStart = headersEnd + 4;
        // The line break before a delimiter belongs to the delimiter, not to the data, so a file
        // keeps its exact bytes.
        const std::size_t next = body.find("\r\n" + delimiter, dataStart);
        // One part without a name, or without a delimiter after it, rejects the whole body.
        if (next == std::string_view::npos || name.empty()) return std::nullopt;
        part.data = std::string(body.substr(dataStart, next - dataStart));
        parts.emplace(std::move(name), std::move(part));
        // Skips the line break, back onto the "--".
        at = next + 2;
    }
}

std::optional<PictureInfo> CheckPicture(std::string_view b, std::size_t maxBytes, int maxSide, std::string& why) {
    if (b.empty()) return why = "the file is empty", std::nullopt;
    if (b.size() > maxBytes) return why = "larger than " + std::to_string(maxBytes / 1024) + " KiB", std::nullopt;
    PictureInfo info;
    static constexpr std::string_view kPng("\x89PNG\r\n\x1a\n", 8);
    if (b.substr(0, 8) == kPng) {
        // 33 bytes are the 8-byte signature and the whole header chunk: length 4, type 4, data 13,
        // checksum 4. Width and height are then in range at 16 and 20.
        if (b.size() < 33 || b.substr(12, 4) != "IHDR") return why = "a PNG without its header chunk", std::nullopt;
        info.type = "image/png";
        // Capped before the cast, so a size of 0xffffffff becomes 2^30 and fails the side limit
        // below instead of turning negative.
        info.width = static_cast<int>(std::min<unsigned long>(Be32(b, 16), 1u << 30));
        info.height = static_cast<int>(std::min<unsigned long>(Be32(b, 20), 1u << 30));
        if (b.find("IEND") == std::string_view::npos) return why = "a PNG cut short", std::nullopt;
    } else if (b.size() > 4 && static_cast<unsigned char>(b[0]) == 0xff && static_cast<unsigned char>(b[1]) == 0xd8) {
        info.type = "image/jpeg";
        std::size_t at = 2;
        while (at + 4 <= b.size()) {
            if (static_cast<unsigned char>(b[at]) != 0xff) return why = "a JPEG with a broken marker", std::nullopt;
            const unsigned marker = static_cast<unsigned char>(b[at + 1]);
            // Extra 0xff bytes may pad the space before a marker; step over them one at a time.
            if (marker == 0xff) { ++at; continue; }
            const unsigned length = Be16(b, at + 2);
            // Start of frame (baseline, extended, progressive, lossless), not DHT/JPG/DAC.
            if (marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc) {
                // After the marker (2), length (2) and sample precision (1) come height at 5 and
                // width at 7, two bytes each.
                if (at + 9 > b.size()) break;
                info.height = static_cast<int>(Be16(b, at + 5));
                info.width = static_cast<int>(Be16(b, at + 7));
                break;
            }
            // The length counts its own two bytes, so less than 2 is impossible. A length of 16
            // moves `at` on by 18, to the next marker.
            if (length < 2) return why = "a JPEG with a broken segment", std::nullopt;
            at += 2 + length;
        }
        if (info.width == 0) return why = "a JPEG without its frame header", std::nullopt;
    } else {
        return why = "not a PNG or JPEG picture", std::nullopt;
    }
    if (info.width <= 0 || info.height <= 0) return why = "a picture without a size", std::nullopt;
    if (info.width > maxSide || info.height > maxSide)
        return why = std::to_string(info.width) + " x " + std::to_string(info.height) + " pixels; at most " +
                     std::to_string(maxSide) + " on each side",
               std::nullopt;
    return info;
}

}  // namespace bv::service
