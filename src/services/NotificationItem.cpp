/*
 * Turns one settings entry into a reminder, or into nothing plus a logged warning. The raw fields
 * are copied first, then the two type names are translated, then the ranges are checked, and the
 * first failure ends the read. The scheduler relies on these checks and does not repeat them.
 */
#include "services/NotificationItem.h"

#include "platform/engine/Log.h"
#include "platform/services/Settings.h"

namespace bv::ToolsExtend {
namespace {

constexpr std::string_view kTag = "NOTIFY";

// Returns the empty result so that a caller can log and leave in one statement.
std::optional<NotificationItem> Refuse(const std::string& key, const std::string& why) {
    Log::Warning(kTag, "settings " + key + ": " + why + "; this reminder is not scheduled");
    return std::nullopt;
}

}  // namespace

std::optional<NotificationItem> NotificationItem::FromSettings(const Settings& s, const std::string& key) {
    NotificationItem item;
    // With key "notifications.items.2", field("id") gives "notifications.items.2.id".
    auto field = [&key](const char* name) { return key + "." + name; };
    item.id = s.GetInt(field("id"));
    item.title = s.GetString(field("title"));
    item.content = s.GetStringList(field("content"));
    item.small_icon = s.GetString(field("small_icon"));
    item.big_icon = s.GetString(field("big_icon"));
    item.hasSound = s.GetBool(field("hasSound"));
    item.hasVibrate = s.GetBool(field("hasVibrate"));
    item.delayTime = s.GetInt(field("delayTime"));
    item.delayDate = s.GetInt(field("delayDate"));
    item.dateInWeek = s.GetInt(field("dateInWeek"));
    item.exactHour = s.GetInt(field("exactHour"));
    item.exactMinute = s.GetInt(field("exactMinute"));
    item.exactSecond = s.GetInt(field("exactSecond"));
    item.exactDate = s.GetString(field("exactDate"));
    item.repeatTimes = s.GetInt(field("repeatTimes"));

    // The comparison below is exact, so "once" in lower case is refused.
    const std::string type = s.GetString(field("notificationType"), "Once");
    if (type == "Once")
        item.notificationType = NotificationType::Once;
    else if (type == "Repeat")
        item.notificationType = NotificationType::Repeat;
    else
        return Refuse(key, "notificationType '" + type + "' is neither Once nor Repeat");
    const std::string timeType = s.GetString(field("notificationTimeType"), "DelayTime");
    if (timeType == "DelayTime")
        item.notificationTimeType = NotificationTimeType::DelayTime;
    else if (timeType == "DelayDate")
        item.notificationTimeType = NotificationTimeType::DelayDate;
    else if (timeType == "DelayDateInWeek")
        item.notificationTimeType = NotificationTimeType::DelayDateInWeek;
    else if (timeType == "SpecificDate")
        item.notificationTimeType = NotificationTimeType::SpecificDate;
    else
        return Refuse(key, "notificationTimeType '" + timeType + "' is not a known time type");

    // DrawContent picks an index into this list, and an empty list has none to pick.
    if (item.content.empty()) return Refuse(key, "content has no text");
    // The scheduler's weekday encoding uses the same numbering, so the difference between two days
    // stays within -6 to 6 and one added week makes it non-negative.
    if (item.dateInWeek < 0 || item.dateInWeek > 6) return Refuse(key, "dateInWeek must be 0 (Sunday) to 6");
    // Applies to DelayTime reminders too, although their delay does not use the time of day.
    if (item.exactHour < 0 || item.exactHour > 23 || item.exactMinute < 0 || item.exactMinute > 59 ||
        item.exactSecond < 0 || item.exactSecond > 59)
        return Refuse(key, "the time of day must lie within 00:00:00 and 23:59:59");
    if (item.delayTime < 0 || item.delayDate < 0 || item.repeatTimes < 0)
        return Refuse(key, "delayTime, delayDate and repeatTimes must not be negative");
    // Too many repeats are cut, not refused: 1000 becomes 366. The warning is written first so
    // that it still shows the configured number.
    if (item.repeatTimes > kMaxRepeatTimes) {
        Log::Warning(kTag, "settings " + key + ": repeatTimes " + std::to_string(item.repeatTimes) + " cut to " +
                               std::to_string(kMaxRepeatTimes));
        item.repeatTimes = kMaxRepeatTimes;
    }
    return item;
}

}  // namespace bv::ToolsExtend
