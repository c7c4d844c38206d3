#pragma once
// Who the app is and where its web service lives: package id and version text
// (settings "app.packageId", "app.versionText"), the update-check and feedback
// addresses on the web-service host ("webService.host", always over TLS), and
// the store page of the game ("store.androidPagePrefix", "store.iosPagePrefix").
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace bv {

class AppUtil {
public:
    static std::string GetAppPkg();
    static std::string GetAppVer();
    // The version text without its dots, trimmed: "1.2.3" gives "123".
    static std::string GetVersionCodeString();
    // That text as a decimal number; 0 (logged) when it is not one.
    static std::int64_t GetVersionCodeInt();
    // "https://<host>/index.php/info?id=<pkg>&dev=<device id>&ver=<code>"
    static std::string GetApiUpdateAddress();
    // "https://<host>/index.php/fb?id=<pkg>&dev=<device id>&ver=<code>&star=<star>"
    static std::string GetFeedbackAddress(int star);
    // The platform's store page: the iOS form on iOS, the Android form elsewhere.
    static std::string getStoreUrl();
    static bool IsTestMode() { return true; }
    static void MakeToast(std::string_view) {}

    // `version` without dots and trimmed, read as a decimal number; nothing when
    // it is not one (empty, other characters, or too long to hold).
    static std::optional<std::int64_t> VersionNumber(std::string_view version);
    // "https://" followed by the web-service host. With no host set (a fresh
    // install knows no service) the addresses name no host, and the web client
    // and the device refuse them with a log line.
    static std::string ServiceBase();
    static std::string ServiceHost();
};

}  // namespace bv
