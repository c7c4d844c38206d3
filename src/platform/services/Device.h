#pragma once
// What the game asks of the device: open a web or store address, whether the
// network is reachable, and who we are (platform, package id, version text).
// The local clock lives in Clock.h.
//
// Main thread only. Handlers set here are owned by Device until replaced.
#include <functional>
#include <string>
#include <string_view>

namespace bv {

class Device {
public:
    // Receives an address that passed the checks; returns whether it was opened.
    using OpenHandler = std::function<bool(std::string_view address)>;
    using ReachabilityProbe = std::function<bool()>;

    static constexpr std::string_view kDefaultPackageId = "com.brickvolley.game";
    static constexpr std::size_t kMaxAddressLength = 4096;

    // Opens `address` in the browser or store. Only http://, https://, market:// and
    // itms-apps:// addresses that pass CheckAddress (net/AddressCheck.h: a host,
    // valid UTF-8, no blanks or control characters) are accepted; anything else is
    // refused with a log line naming the reason. By
    // default the address goes to xdg-open as its own argument, started without a
    // shell and not waited for. Returns whether the address was handed over.
    static bool OpenURL(std::string_view address);
    // The check OpenURL applies, on its own.
    static bool IsAllowedURL(std::string_view address);
    // Replaces the launcher (tests and headless runs record instead of launching).
    // An empty handler restores xdg-open. Returns the previous handler.
    static OpenHandler SetOpenHandler(OpenHandler handler);

    // True when a non-loopback network interface is up and has an address. This is
    // what the device knows locally; it does not prove a server answers.
    static bool IsNetworkReachable();
    // Replaces the check (tests); an empty probe restores the interface check.
    static ReachabilityProbe SetReachabilityProbe(ReachabilityProbe probe);

    // "Linux", "Windows", "macOS", "Android" or "iOS".
    static constexpr std::string_view Platform() {
#if defined(__ANDROID__)
        return "Android";
#elif defined(__APPLE__)
        return "macOS";
#elif defined(_WIN32)
        return "Windows";
#else
        return "Linux";
#endif
    }
    // Platform(), unless a stand-in was set (tests check the store forms of
    // other platforms this way).
    static std::string RunningPlatform();
    // "Android", "iOS", ...; empty goes back to Platform().
    static void SetPlatformOverride(std::string platform);
    // "app.packageId" of Settings::Instance(), else kDefaultPackageId.
    static std::string PackageId();
    // The build's dotted version ("1.0.5").
    static std::string_view VersionText();
};

}  // namespace bv
