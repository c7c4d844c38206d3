// Readers of what the game's web services send: the update-check answer, the
// cross-promotion answer, the pictures it names, and the one address check
// every outgoing address passes.
#include <nlohmann/json.hpp>

#include <string>

#include "FuzzTargets.h"
#include "platform/net/AddressCheck.h"
#include "platform/render/Picture.h"
#include "platform/render/Sprite.h"
#include "services/AppUpdateInfo.h"
#include "services/AppUtil.h"
#include "services/MoreApp.h"

namespace bv::fuzz {
namespace {

using Json = nlohmann::json;

bool IsJsonObject(std::string_view input) {
    // With exceptions off, malformed text comes back as a discarded value, so it has to be ruled
    // out before the type is asked.
    const Json doc = Json::parse(input.begin(), input.end(), nullptr, /*allow_exceptions=*/false);
    return !doc.is_discarded() && doc.is_object();
}

}  // namespace

// Returns "" when every rule held, else a sentence naming the broken one; a refused answer counts
// as a pass.
std::string UpdateCheckJson(std::string_view input) {
    const auto info = ParseAppUpdate(input);
    if (!info) return "";
    if (!IsJsonObject(input)) return "an answer that is not a JSON object was read";
    // The version rule must hold for whatever arrives.
    const auto offered = AppUtil::VersionNumber(info->d.upd_ver);
    if (offered && *offered < 0) return "a negative version number";
    // A second read of the same bytes must agree with the first, which would expose a result that
    // depends on anything but the input.
    const auto again = ParseAppUpdate(input);
    if (!again || again->d.upd_logs != info->d.upd_logs || again->d.upd_ver != info->d.upd_ver)
        return "reading the same answer twice differs";
    return "";
}

std::string MoreAppJson(std::string_view input) {
    const auto info = ParseMoreApp(input);
    if (!info) return "";
    if (!IsJsonObject(input)) return "an answer that is not a JSON object was read";
    // This parse cannot fail, since IsJsonObject has just accepted the same bytes.
    const Json doc = Json::parse(input.begin(), input.end(), nullptr, false);
    const auto smart = doc.find("smart_more_app");
    // The ceiling is the raw element count, or 0 when either key is absent. With three entries
    // sent, the reader may keep two but never four.
    const std::size_t offered = smart != doc.end() && smart->contains("small_ad") ? (*smart)["small_ad"].size() : 0;
    if (info->smart_more_app.small_ad.size() > offered) return "more small ads than the answer holds";
    for (const auto& item : info->smart_more_app.small_ad)
        if (item.sprite) return "a picture before any download";
    return "";
}

std::string WebAddress(std::string_view input) {
    constexpr std::string_view kSchemes[] = {"http://", "https://"};
    const AddressVerdict verdict = CheckAddress(input, kSchemes);
    // Catches both mismatches at once: a pass that carries a reason and a refusal that gives none.
    if (verdict.ok() != verdict.reason.empty()) return "a verdict and its reason disagree";
    if (!verdict.ok()) return "";
    if (input.size() > kMaxAddressLength) return "a passed address is too long";
    if (!IsValidUtf8(input)) return "a passed address is not UTF-8";
    // The cast matters where char is signed: UTF-8 bytes from 0x80 up would be negative there and
    // count as blanks.
    for (char c : input)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) return "a passed address holds a blank or control byte";
    const std::size_t scheme = input.find("://");
    if (scheme == std::string_view::npos) return "a passed address has no scheme";
    const std::string_view rest = input.substr(scheme + 3);
    if (rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#')
        return "a passed address names no host";
    return "";
}

std::string DownloadedPicture(std::string_view input) {
    PictureLimits limits;
    // The cap is 65536 bytes.
    limits.maxBytes = 1 << 16;
    limits.maxSide = 256;
    std::string why;
    const auto sprite = DecodePicture(input, "fuzz", limits, &why);
    // A refusal is a valid outcome, but it must have filled in `why`.
    if (!sprite) return why.empty() ? "a refusal without a reason" : "";
    if (sprite->width() < 1 || sprite->height() < 1 || sprite->width() > limits.maxSide ||
        sprite->height() > limits.maxSide)
        return "a picture outside the size limits was taken";
    if (input.size() > limits.maxBytes) return "a picture over the byte cap was taken";
    return "";
}

}  // namespace bv::fuzz
