/*
 * Schedules the configured reminders as local notifications. Awake creates the back end, clears
 * what was scheduled before and sets up each entry of notifyItems, so that list has to be filled
 * first, for example by LoadFromSettings. SetupNotify picks the one-off or the repeating path;
 * both turn the item's time rule into a delay in milliseconds from now. They end in
 * SendNotification, which drops delays below 1 before they reach the back end.
 */
#include "services/NotificationSystem.h"

#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Random.h"
#include "platform/services/Clock.h"
#include "platform/services/Settings.h"
#include "services/CNotificationAndroid.h"

namespace bv::ToolsExtend {
namespace {

constexpr std::string_view kTag = "NOTIFY";
using namespace std::chrono;

}  // namespace

void NotificationSystem::LoadFromSettings() {
    const Settings& s = Settings::Instance();
    _enableNotify = s.GetBool("notifications.enableNotify", true);
    repeatitionID = s.GetInt("notifications.repeatitionID", 100);
    notifyItems.clear();
    // The old list is emptied first, so a second load replaces it. An item that FromSettings
    // rejects is left out and the others are kept.
    const std::size_t count = s.ArraySize("notifications.items");
    for (std::size_t i = 0; i < count; ++i)
        if (auto item = NotificationItem::FromSettings(s, "notifications.items." + std::to_string(i)))
            notifyItems.push_back(std::move(*item));
}

void NotificationSystem::Awake() {
    // A second copy stops here without a back end, and the null checks in the other methods turn
    // its calls into nothing.
    if (instance) return;
    instance = this;
    GameObject::DontDestroyOnLoad(&gameObject());
    Log::Info(kTag, "try to create notification crossplatform");
    notification = std::make_unique<CNotificationAndroid>();
    notification->Init();
    if (_enableNotify) {
        Log::Info(kTag, "enable notification");
        // Clearing comes before the new set-up; the other way round it would remove the reminders
        // just scheduled.
        CancelAllNotification();
        SetupNewNotification();
    }
    Log::Info(kTag, "Created notification crossplatform android");
}

void NotificationSystem::OnDestroy() {
    if (instance == this) instance = nullptr;
}

void NotificationSystem::OnApplicationPause(bool paused) {
    if (instance != this) return;
    Log::Info(kTag, std::string("paused is: ") + (paused ? "True" : "False"));
    if (notification) notification->ApplicationPaused(paused);
}

void NotificationSystem::SendNotification(int id, const std::string& title, const std::string& content,
                                          const std::string& small_icon, const std::string& big_icon,
                                          std::int64_t delay, bool hasSound, bool hasVibrate) {
    if (!_enableNotify || !notification) return;
    // Times already past end up here: a target one hour ago gives -3600000 and is dropped, as is a
    // delay of exactly 0.
    if (delay < 1) {
        Log::Info(kTag, "can't start a notification with time <=0");
        return;
    }
    notification->SendNotification(id, title, content, small_icon, big_icon, delay, hasSound, hasVibrate);
    Log::Info(kTag, "Send Notification content : " + content);
}

void NotificationSystem::CancelNotification(int id) {
    if (notification) notification->CancelNotification(id);
}

void NotificationSystem::CancelAllNotification() {
    if (notification) notification->CancelAllNotification();
}

void NotificationSystem::SetupNewNotification() {
    for (const NotificationItem& item : notifyItems) SetupNotify(item);
}

void NotificationSystem::SetupNotify(const NotificationItem& item) {
    if (item.notificationType == NotificationType::Once)
        SetupNotificationPlayOnce(item);
    else
        SetupNotificationPlayMultipleTime(item);
}

// The item needs at least one text, since there is no valid index into an empty list. The result
// refers into the item and lasts only as long as it does.
const std::string& NotificationSystem::DrawContent(const NotificationItem& item) {
    // The reminders' own seeded stream: a replayed run schedules the same
    // texts, and no other stream sees how many were drawn.
    const int n = static_cast<int>(item.content.size());
    return item.content[static_cast<std::size_t>(OutsideRandom::Range(OutsideRandom::Use::Reminders, 0, n))];
}

std::int64_t NotificationSystem::DelayTo(local_seconds target) {
    // Positive for a target still ahead and negative for one that has passed; the callers leave
    // that check to SendNotification.
    return duration_cast<milliseconds>(target - Clock::Now()).count();
}

seconds NotificationSystem::TimeOfDay(const NotificationItem& item) {
    // An offset from midnight: 20:30:00 gives 73800 seconds.
    return hours{item.exactHour} + minutes{item.exactMinute} + seconds{item.exactSecond};
}

std::optional<local_days> NotificationSystem::ParseExactDate(const std::string& text) {
    // The fixed positions of the digits below rely on this shape: "05/03/2024" gives day 5, month
    // 3 and year 2024, while "5/3/2024" is refused for its length.
    if (text.size() != 10 || text[2] != '/' || text[5] != '/') return std::nullopt;
    auto number = [&text](std::size_t at, std::size_t n) {
        int v = 0;
        for (std::size_t i = at; i < at + n; ++i) {
            // A sign, space or letter makes the whole field -1, which the caller takes as a
            // refusal.
            if (text[i] < '0' || text[i] > '9') return -1;
            v = v * 10 + (text[i] - '0');
        }
        return v;
    };
    const int d = number(0, 2), m = number(3, 2), y = number(6, 4);
    if (d < 0 || m < 0 || y < 0) return std::nullopt;
    const year_month_day date{year{y}, month{static_cast<unsigned>(m)}, day{static_cast<unsigned>(d)}};
    // Digits alone do not make a date: 31/02/2024 and a month of 00 are caught here.
    if (!date.ok()) return std::nullopt;
    return local_days{date};
}

void NotificationSystem::SetupNotificationPlayOnce(const NotificationItem& item) {
    const local_seconds now = Clock::Now();
    // Rounded down to local midnight, so a day count plus the time of day lands on a wall-clock
    // time rather than a multiple of 24 hours from now.
    const local_days today = floor<days>(now);
    std::int64_t delay = 0;
    switch (item.notificationTimeType) {
        case NotificationTimeType::DelayTime:
            // Widened before multiplying: 30 days are 2592000 seconds, and 2592000000 milliseconds
            // no longer fit a 32-bit int.
            delay = static_cast<std::int64_t>(item.delayTime) * 1000;
            break;
        case NotificationTimeType::DelayDate:
            delay = DelayTo(today + days{item.delayDate} + TimeOfDay(item));
            break;
        case NotificationTimeType::DelayDateInWeek: {
            // Both weekdays count from Sunday as 0. On a Friday (5) a reminder for Monday (1)
            // gives -4, and adding 7 makes it 3 days ahead; a matching weekday gives 0, meaning
            // today.
            int d = item.dateInWeek - static_cast<int>(weekday{today}.c_encoding());
            if (d < 0) d += 7;
            delay = DelayTo(today + days{d} + TimeOfDay(item));
            break;
        }
        case NotificationTimeType::SpecificDate: {
            const auto date = ParseExactDate(item.exactDate);
            if (!date) {
                Log::Warning(kTag, "reminder " + std::to_string(item.id) + ": exactDate '" + item.exactDate +
                                       "' is not a dd/mm/yyyy date; it is not scheduled");
                return;
            }
            delay = DelayTo(*date + TimeOfDay(item));
            break;
        }
    }
    // The text is drawn before SendNotification looks at the delay, so a reminder dropped as past
    // still uses up a draw.
    SendNotification(item.id, item.title, DrawContent(item), item.small_icon, item.big_icon, delay, item.hasSound,
                     false);
}

void NotificationSystem::SetupNotificationPlayMultipleTime(const NotificationItem& item) {
    // A fixed date cannot repeat, so such an item schedules nothing and draws no text.
    if (item.notificationTimeType == NotificationTimeType::SpecificDate) return;
    const local_days today = floor<days>(Clock::Now());
    // Lies between -6 and 6, and is negative when the weekday has already gone by in the week that
    // began on Sunday.
    const int r = item.dateInWeek - static_cast<int>(weekday{today}.c_encoding());
    for (int i = 0; i < item.repeatTimes; ++i) {
        std::int64_t delay = 0;
        switch (item.notificationTimeType) {
            case NotificationTimeType::DelayTime:
                // Counted from i + 1 so the first occurrence is one full delay away: 3600 seconds
                // gives 3600000, then 7200000. The cast comes first, so the whole product is
                // worked out in 64 bits.
                delay = static_cast<std::int64_t>(i + 1) * item.delayTime * 1000;
                break;
            case NotificationTimeType::DelayDate:
                // The day step grows with each occurrence: a delayDate of 2 falls 2, 4 and 6 days
                // from today, at the item's time of day.
                delay = DelayTo(today + days{static_cast<std::int64_t>(item.delayDate) * (i + 1)} + TimeOfDay(item));
                break;
            case NotificationTimeType::DelayDateInWeek: {
                // The weekday rule as it has always been: with r a multiple of 3
                // the first occurrence is left out.
                if (i == 0 && r % 3 == 0) continue;
                // A weekday already gone by moves to next week, and each further occurrence adds
                // seven days: r = -4 gives 3, 10 and 17 days ahead.
                const int d = r < 0 ? r + 7 : r;
                delay = DelayTo(today + days{d + 7 * i} + TimeOfDay(item));
                break;
            }
            case NotificationTimeType::SpecificDate:
                return;
        }
        // Each occurrence needs an id of its own: item 1 with a step of 100 uses 1, 101 and 201.
        // Item ids that differ by a multiple of the step could therefore collide.
        SendNotification(item.id + repeatitionID * i, item.title, DrawContent(item), item.small_icon, item.big_icon,
                         delay, item.hasSound, item.hasVibrate);
    }
}

}  // namespace bv::ToolsExtend
