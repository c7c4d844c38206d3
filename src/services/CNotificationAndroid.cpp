/*
 * Forwards each notification call to the plug-in class. Both class names are read from the
 * settings once, in the constructor, so a later change reaches only objects made after it. Methods
 * are named by text and values go as an ordered list, so both must match the plug-in.
 */
#include "services/CNotificationAndroid.h"

#include "platform/services/NotificationPlugin.h"
#include "platform/services/Settings.h"

namespace bv::ToolsExtend {

CNotificationAndroid::CNotificationAndroid()
    : pluginpackage(Settings::Instance().GetString("notifications.androidPluginClass")),
      hostPackage(Settings::Instance().GetString("notifications.hostActivityClass")) {}

void CNotificationAndroid::Init() { NotificationPlugin::CallStatic(pluginpackage, "setAppActivity", {1}); }

void CNotificationAndroid::SendNotification(int id, const std::string& title, const std::string& content,
                                            const std::string& small_icon, const std::string& big_icon,
                                            std::int64_t delay, bool hasSound, bool hasVibrate) {
    // The order differs from this method's own parameters: the delay follows the two flags, and
    // the id comes next to last.
    NotificationPlugin::CallStatic(pluginpackage, "startNotify",
                                   {title, content, small_icon, big_icon, hasSound ? 1 : 0, hasVibrate ? 1 : 0, delay,
                                    id, hostPackage});
}

void CNotificationAndroid::CancelNotification(int id) { NotificationPlugin::CallStatic(pluginpackage, "cancelNotify", {id}); }

void CNotificationAndroid::CancelAllNotification() { NotificationPlugin::CallStatic(pluginpackage, "cancelAllNotify", {}); }

// Resuming sends the same call as Init, with 1; pausing sends 0.
void CNotificationAndroid::ApplicationPaused(bool paused) {
    NotificationPlugin::CallStatic(pluginpackage, "setAppActivity", {paused ? 0 : 1});
}

}  // namespace bv::ToolsExtend
