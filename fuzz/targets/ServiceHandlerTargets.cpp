// The update-check answer through the home screen's handler (what it records),
// and the address check with every scheme the device opens.
#include <array>
#include <cctype>
#include <string>

#include "FuzzTargets.h"
#include "platform/net/AddressCheck.h"
#include "platform/net/WebClient.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/services/Clock.h"
#include "platform/services/Device.h"
#include "services/AppUpdateInfo.h"
#include "services/CheckAppUp.h"

namespace bv::fuzz {

std::string UpdateCheckHandler(std::string_view input) {
    PlayerPrefs& prefs = PlayerPrefs::Instance();
    prefs.DeleteAll();
    CheckAppUp check;  // no panel: only the answer handler runs
    check.resultSucess(std::string(input));
    std::string broken;
    // A check that was taken records when, in the stored-moment layout; a
    // refused answer records nothing, so the next start asks again.
    if (prefs.HasKey(check.OldGetAppUpMsgTime)) {
        if (!ParseAppUpdate(input)) broken = "a refused answer was recorded as a check";
        else if (!Clock::Parse(prefs.GetString(check.OldGetAppUpMsgTime)))
            broken = "the check time was stored in another layout";
    }
    prefs.DeleteAll();
    return broken;
}

namespace {

bool StartsNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    return true;
}

}  // namespace

std::string DeviceAddress(std::string_view input) {
    constexpr std::array<std::string_view, 4> kSchemes = {"http://", "https://", "market://", "itms-apps://"};
    const AddressVerdict verdict = CheckAddress(input, kSchemes);
    const std::string shown = ShownAddress(input);
    if (shown.size() > 200) return "a log form of " + std::to_string(shown.size()) + " bytes";
    for (unsigned char c : shown)
        if (c < 0x20 || c >= 0x7f) return "a log form with a control or non-ASCII byte";
    if (!verdict.ok()) return verdict.reason.empty() ? "a refusal without a reason" : "";
    if (!verdict.reason.empty()) return "a passed address with a reason";
    if (input.size() > kMaxAddressLength) return "a passed address over the length cap";
    if (!IsValidUtf8(input)) return "a passed address that is not UTF-8";
    for (unsigned char c : input)
        if (c <= 0x20 || c == 0x7f) return "a passed address with a blank or control byte";
    bool hostAfterScheme = false;
    for (std::string_view scheme : kSchemes)
        if (StartsNoCase(input, scheme) && input.size() > scheme.size() &&
            std::string_view("/?#").find(input[scheme.size()]) == std::string_view::npos)
            hostAfterScheme = true;
    if (!hostAfterScheme) return "a passed address without an allowed scheme and a host";
    // The device and the web client share the one check.
    if (!Device::IsAllowedURL(input)) return "the device refuses what the check passed";
    if ((StartsNoCase(input, "http://") || StartsNoCase(input, "https://")) && !WebClient::IsAllowedUrl(input))
        return "the web client refuses an http address the check passed";
    return "";
}

}  // namespace bv::fuzz
