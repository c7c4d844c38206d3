#pragma once
// One configured reminder, read from the settings' "notifications.items".
#include <optional>
#include <string>
#include <vector>

namespace bv {
class Settings;
}

namespace bv::ToolsExtend {

enum class NotificationType { Once = 0, Repeat = 1 };
enum class NotificationTimeType { DelayTime = 0, DelayDate = 1, DelayDateInWeek = 2, SpecificDate = 3 };

struct NotificationItem {
    int id = 0;
    std::string title;
    std::vector<std::string> content;  // at least one entry
    std::string small_icon;
    std::string big_icon;
    bool hasSound = false;
    bool hasVibrate = false;
    NotificationType notificationType = NotificationType::Once;
    NotificationTimeType notificationTimeType = NotificationTimeType::DelayTime;
    int delayTime = 0;   // seconds
    int delayDate = 0;   // days
    int dateInWeek = 0;  // Sunday 0 to Saturday 6
    int exactHour = 0;
    int exactMinute = 0;
    int exactSecond = 0;
    std::string exactDate;  // "dd/mm/yyyy"
    int repeatTimes = 0;

    // Occurrences beyond this are not scheduled (a typo of 10000000 would stall start-up).
    static constexpr int kMaxRepeatTimes = 366;

    // The item at `key` ("notifications.items.2"), or nothing (logged) when a
    // field is out of its range: no content, an unknown type name, a weekday
    // outside 0 to 6, a time of day past 23:59:59, negative delays or counts.
    // Types are given by name: "Once", "Repeat"; "DelayTime", "DelayDate",
    // "DelayDateInWeek", "SpecificDate".
    static std::optional<NotificationItem> FromSettings(const Settings& settings, const std::string& key);
};

}  // namespace bv::ToolsExtend
