#pragma once
// The device as the services see it: platform tests, reachability and the
// persistent device id kept under the preference "GDEV_ID".
#include <string>

namespace bv {

class DeviceUtil {
public:
    static constexpr const char* kDevIdKey = "GDEV_ID";

    static bool IsAndroidPlatform();
    static bool IsIOSPlatform();
    static bool IsPhone() { return true; }
    static bool IsInternetConnectionOK();
    // The stored id, or a new 32-character token from the OS random source,
    // stored at once. A stored value that is not 1 to 64 letters and digits
    // (it goes into addresses as it is) is replaced, with a log line.
    static std::string GetDevId();
};

}  // namespace bv
