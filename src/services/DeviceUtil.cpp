/*
 * Passes platform and network questions on to Device and looks after the stored device id.
 * GetDevId returns the stored value if IsPlainId accepts it, and otherwise makes and stores a new
 * one for later calls to find.
 */
#include "services/DeviceUtil.h"

#include "platform/engine/Log.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/services/Device.h"
#include "services/RandomUtil.h"

namespace bv {
namespace {

// The ranges are spelled out, so the result does not depend on the locale; hyphens are refused,
// and with them a dashed UUID.
bool IsPlainId(const std::string& id) {
    if (id.empty() || id.size() > 64) return false;
    for (char c : id)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return false;
    return true;
}

}  // namespace

bool DeviceUtil::IsAndroidPlatform() { return Device::RunningPlatform() == "Android"; }
bool DeviceUtil::IsIOSPlatform() { return Device::RunningPlatform() == "iOS"; }
bool DeviceUtil::IsInternetConnectionOK() { return Device::IsNetworkReachable(); }

std::string DeviceUtil::GetDevId() {
    PlayerPrefs& prefs = PlayerPrefs::Instance();
    std::string id = prefs.GetString(kDevIdKey, "");
    if (IsPlainId(id)) return id;
    // An empty value is normal on a first run, so only an unusable one is logged, by its size and
    // not its content.
    if (!id.empty())
        Log::Warning("PREFS", std::string(kDevIdKey) + " holds " + std::to_string(id.size()) +
                                  " bytes that are not a plain id; a new id replaces it");
    id = RandomUtil::GetRandomToken();
    prefs.SetString(kDevIdKey, id);
    return id;
}

}  // namespace bv
