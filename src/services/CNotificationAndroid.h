#pragma once
// The Android back end: every operation is one static call on the plug-in
// class ("notifications.androidPluginClass"), booleans passed as 1 and 0. The
// host activity ("notifications.hostActivityClass") goes with each notification
// so a tap opens the game.
#include <string>

#include "services/INotification.h"

namespace bv::ToolsExtend {

class CNotificationAndroid : public INotification {
public:
    CNotificationAndroid();

    std::string pluginpackage;
    std::string hostPackage;

    void Init() override;
    void SendNotification(int id, const std::string& title, const std::string& content, const std::string& small_icon,
                          const std::string& big_icon, std::int64_t delay, bool hasSound, bool hasVibrate) override;
    void CancelNotification(int id) override;
    void CancelAllNotification() override;
    void ApplicationPaused(bool paused) override;
};

}  // namespace bv::ToolsExtend
