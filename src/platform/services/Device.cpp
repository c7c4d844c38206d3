/*
 * Hands web and store addresses to the system and answers whether the network is up, along with
 * the platform name, package id and version. An address first passes the scheme and form check,
 * then goes to a replaceable handler if one is set, otherwise to the built-in launcher; the
 * network question takes the same route through a replaceable probe. Two builds share this logic:
 * the browser one calls into JavaScript, the other starts xdg-open and reads the interface list.
 * Handlers, probe, platform override and launched process ids live in function-local statics
 * without locking.
 */
#include "platform/services/Device.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#else
#include <ifaddrs.h>
#include <net/if.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#endif

#include <array>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/engine/Log.h"
#include "platform/net/AddressCheck.h"
#include "platform/services/Settings.h"

#ifndef __EMSCRIPTEN__
extern char** environ;
#endif

namespace bv {
namespace {

constexpr std::string_view kTag = "DEVICE";
constexpr std::array<std::string_view, 4> kAllowedSchemes = {"http://", "https://", "market://", "itms-apps://"};

// Returns a reference to the one stored handler, so the setter can swap it in place. An empty
// std::function means that none is set.
Device::OpenHandler& CurrentOpenHandler() {
    static Device::OpenHandler handler;
    return handler;
}

Device::ReachabilityProbe& CurrentProbe() {
    static Device::ReachabilityProbe probe;
    return probe;
}

#ifdef __EMSCRIPTEN__
// In a page an address opens in a new tab of the browser (which refuses the
// stores' own schemes, as a desktop without a store does), and the network is
// up when the browser says it is online.
EM_JS(int, bv_open_in_tab, (const char* address), {
    if (typeof window === "undefined") return 0;
    // With noopener the browser hands back no window, whether or not it opened one.
    window.open(UTF8ToString(address), "_blank", "noopener");
    return 1;
});
// Just an explicit false from navigator.onLine counts as offline; a missing navigator or an
// undefined property gives 1.
EM_JS(int, bv_browser_online, (), {
    return (typeof navigator === "undefined" || navigator.onLine !== false) ? 1 : 0;
});

bool LaunchWithXdgOpen(std::string_view address) {
    const std::string argument(address);
    if (!bv_open_in_tab(argument.c_str())) {
        Log::Error(kTag, "cannot open '" + argument + "': no browser window");
        return false;
    }
    return true;
}

bool InterfacesUp() { return bv_browser_online() != 0; }
#else
// The launcher is not waited for when it starts, so collect the ones that have
// ended since, rather than leave them as zombies.
std::vector<pid_t>& Launched() {
    static std::vector<pid_t> pids;
    return pids;
}

void ReapLaunched() {
    auto& pids = Launched();
    // With WNOHANG, waitpid gives 0 for a child still running, which stays listed. The pid of a
    // child just collected, or -1 when there is nothing to wait for, drops the entry.
    std::erase_if(pids, [](pid_t pid) { return waitpid(pid, nullptr, WNOHANG) != 0; });
}

bool LaunchWithXdgOpen(std::string_view address) {
    ReapLaunched();
    std::string program = "xdg-open";
    std::string argument(address);
    // posix_spawnp takes mutable char pointers, hence the local string copies, and the list must
    // end with a null pointer.
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t pid = 0;
    // The error comes back as the return value, not through errno, so strerror is given that
    // value.
    const int error = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ);
    if (error != 0) {
        Log::Error(kTag, "cannot start xdg-open for '" + argument + "': " + std::strerror(error));
        return false;
    }
    Launched().push_back(pid);
    return true;
}

bool InterfacesUp() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) {
        Log::Warning(kTag, std::string("cannot list network interfaces: ") + std::strerror(errno));
        return false;
    }
    bool up = false;
    for (const ifaddrs* entry = list; entry && !up; entry = entry->ifa_next) {
        // getifaddrs may list an interface without an address, so the pointer is tested before the
        // family is read.
        if (!entry->ifa_addr) continue;
        const int family = entry->ifa_addr->sa_family;
        const unsigned flags = entry->ifa_flags;
        up = (family == AF_INET || family == AF_INET6) && (flags & IFF_UP) && (flags & IFF_RUNNING) &&
             !(flags & IFF_LOOPBACK);
    }
    freeifaddrs(list);
    return up;
}
#endif

}  // namespace

bool Device::IsAllowedURL(std::string_view address) { return CheckAddress(address, kAllowedSchemes).ok(); }

bool Device::OpenURL(std::string_view address) {
    const AddressVerdict verdict = CheckAddress(address, kAllowedSchemes);
    if (!verdict.ok()) {
        Log::Warning(kTag, "refused to open '" + ShownAddress(address) + "': " + verdict.reason);
        return false;
    }
    Log::Info(kTag, "opening '" + std::string(address) + "'");
    // The handler is consulted after the check, so a replacement does not see refused addresses,
    // and its result becomes the result of OpenURL.
    if (auto& handler = CurrentOpenHandler()) return handler(address);
    return LaunchWithXdgOpen(address);
}

Device::OpenHandler Device::SetOpenHandler(OpenHandler handler) {
    // The old handler is moved out before the new one is stored, which lets a caller put it back
    // later.
    OpenHandler old = std::move(CurrentOpenHandler());
    CurrentOpenHandler() = std::move(handler);
    return old;
}

bool Device::IsNetworkReachable() {
    if (auto& probe = CurrentProbe()) return probe();
    return InterfacesUp();
}

Device::ReachabilityProbe Device::SetReachabilityProbe(ReachabilityProbe probe) {
    ReachabilityProbe old = std::move(CurrentProbe());
    CurrentProbe() = std::move(probe);
    return old;
}

namespace {
std::string& PlatformOverride() {
    static std::string platform;
    return platform;
}
}  // namespace

std::string Device::RunningPlatform() {
    return PlatformOverride().empty() ? std::string(Platform()) : PlatformOverride();
}

void Device::SetPlatformOverride(std::string platform) { PlatformOverride() = std::move(platform); }

std::string Device::PackageId() {
    std::string id = Settings::Instance().GetString("app.packageId", kDefaultPackageId);
    // A setting that is present but empty is treated like a missing one, so callers get the
    // default id.
    return id.empty() ? std::string(kDefaultPackageId) : id;
}

std::string_view Device::VersionText() { return BV_VERSION_TEXT; }

}  // namespace bv
