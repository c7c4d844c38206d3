/*
 * Works out who the app is and builds the addresses that carry this. GetAppVer is the root: the
 * version code, as text and as number, is its result without the dots. Settings are read anew on
 * each call, so a change shows in the next address. The parts are joined as they are, with no
 * escaping, so each must already be fit for a URL.
 */
#include "services/AppUtil.h"

#include <charconv>

#include "platform/engine/Log.h"
#include "platform/services/Device.h"
#include "platform/services/Settings.h"
#include "services/DeviceUtil.h"

namespace bv {
namespace {

std::string Trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    // A character other than a blank is known to exist here, so this search finds one too.
    const auto last = text.find_last_not_of(" \t\r\n");
    return std::string(text.substr(first, last - first + 1));
}

std::string WithoutDots(std::string_view text) {
    std::string out;
    for (char c : text)
        if (c != '.') out += c;
    // Trimming comes after the dots are gone, so a blank next to an outer dot goes too: "1.2 ."
    // becomes "12 " and then "12".
    return Trimmed(out);
}

}  // namespace

std::string AppUtil::GetAppPkg() {
    std::string pkg = Device::PackageId();
    Log::Debug("APP", "pkg: " + pkg + ", " + GetAppVer());
    return pkg;
}

std::string AppUtil::GetAppVer() {
    std::string version = Settings::Instance().GetString("app.versionText", Device::VersionText());
    // The default above serves a missing setting; this test catches one that is present but empty.
    return version.empty() ? std::string(Device::VersionText()) : version;
}

std::string AppUtil::GetVersionCodeString() { return WithoutDots(GetAppVer()); }

std::optional<std::int64_t> AppUtil::VersionNumber(std::string_view version) {
    const std::string digits = WithoutDots(version);
    if (digits.empty()) return std::nullopt;
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // from_chars stops at the first character it can't use, so "12b" would read as 12; comparing
    // end with the end of the text refuses it. A number too large for 64 bits comes back as an
    // error, and the last test refuses "-5".
    if (error != std::errc() || end != digits.data() + digits.size() || value < 0) return std::nullopt;
    return value;
}

std::int64_t AppUtil::GetVersionCodeInt() {
    const std::string version = GetAppVer();
    if (auto number = VersionNumber(version)) return *number;
    Log::Warning("APP", "version text '" + version + "' is not a dotted number; its code counts as 0");
    return 0;
}

std::string AppUtil::ServiceHost() { return Settings::Instance().GetString("webService.host"); }

std::string AppUtil::ServiceBase() { return "https://" + ServiceHost(); }

// Building an address can have a side effect: GetDevId creates and stores an id when there is no
// usable one.
std::string AppUtil::GetApiUpdateAddress() {
    return ServiceBase() + "/index.php/info?id=" + GetAppPkg() + "&dev=" + DeviceUtil::GetDevId() +
           "&ver=" + GetVersionCodeString();
}

std::string AppUtil::GetFeedbackAddress(int star) {
    return ServiceBase() + "/index.php/fb?id=" + GetAppPkg() + "&dev=" + DeviceUtil::GetDevId() +
           "&ver=" + GetVersionCodeString() + "&star=" + std::to_string(star);
}

std::string AppUtil::getStoreUrl() {
    const Settings& settings = Settings::Instance();
    if (DeviceUtil::IsIOSPlatform())
        return settings.GetString("store.iosPagePrefix", "itms-apps://itunes.apple.com/app/") + GetAppPkg();
    return settings.GetString("store.androidPagePrefix", "market://details?id=") + GetAppPkg();
}

}  // namespace bv
