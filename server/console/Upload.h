#pragma once
// The pieces of a multipart/form-data body (the promotion page's picture
// uploads), and the check that an uploaded file is a picture the game can show.
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace bv::service {

struct UploadPart {
    std::string filename;     // empty for a plain field
    std::string contentType;  // as the browser sent it
    std::string data;
};

// Fields by name (the last of a repeated name wins); nothing when the body is
// not multipart/form-data with the boundary of `contentType`.
std::optional<std::multimap<std::string, UploadPart>> ParseMultipart(std::string_view contentType, std::string_view body);

struct PictureInfo {
    std::string type;  // "image/png" or "image/jpeg"
    int width = 0, height = 0;
};

// A PNG or a baseline/progressive JPEG within the game's limits, judged by its
// bytes (never by its name or the type the browser claimed); `why` otherwise.
std::optional<PictureInfo> CheckPicture(std::string_view bytes, std::size_t maxBytes, int maxSide, std::string& why);

}  // namespace bv::service
