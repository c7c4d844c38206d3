#pragma once
// Schedules the game's local reminders once per run, at the first wake, after
// cancelling whatever the device still holds from earlier runs: every launch
// replaces the schedule. Items come from the settings ("notifications.items",
// "notifications.enableNotify", "notifications.repeatitionID"); all times are
// local readings of the game clock. The device is told when the game goes to
// the background and comes back (the runtime's application pause).
//
// The first live object is `instance` and survives scene changes; a later copy
// does nothing.
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Behaviour.h"
#include "services/INotification.h"
#include "services/NotificationItem.h"

namespace bv::ToolsExtend {

class NotificationSystem : public Behaviour {
public:
    static inline NotificationSystem* instance = nullptr;

    bool _enableNotify = true;
    int repeatitionID = 100;
    std::vector<NotificationItem> notifyItems;

    bool enableNotify() const { return _enableNotify; }
    INotification* CurrentNotification() const { return notification.get(); }

    // Fills the three fields above from the settings (the scene does this before the object wakes).
    void LoadFromSettings();

    void SendNotification(int id, const std::string& title, const std::string& content, const std::string& small_icon,
                          const std::string& big_icon, std::int64_t delay, bool hasSound, bool hasVibrate);
    void CancelNotification(int id);
    void CancelAllNotification();
    void SetupNewNotification();
    void SetupNotify(const NotificationItem& item);
    void SetupNotificationPlayOnce(const NotificationItem& item);
    void SetupNotificationPlayMultipleTime(const NotificationItem& item);

    // "dd/mm/yyyy" as a date; nothing when the text is not exactly that or names no real day.
    static std::optional<std::chrono::local_days> ParseExactDate(const std::string& text);

    std::string_view TypeName() const override { return "NotificationSystem"; }

protected:
    void Awake() override;
    void OnDestroy() override;
    void OnApplicationPause(bool paused) override;

private:
    std::unique_ptr<INotification> notification;
    const std::string& DrawContent(const NotificationItem& item);
    // Milliseconds from now to `target`.
    static std::int64_t DelayTo(std::chrono::local_seconds target);
    static std::chrono::seconds TimeOfDay(const NotificationItem& item);
};

}  // namespace bv::ToolsExtend
