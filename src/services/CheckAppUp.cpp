/*
 * Checks for a newer app version when the home screen starts and redraws the brick counter when
 * the profile asks for it. Start draws the counter, then checkeIsNeedUp sends the request unless
 * no host is set or a check was answered recently. resultSucess reads the answer, fills the panel
 * if the offered version is higher, and stores the check time. The panel's DownLoad opens the
 * address kept from that answer.
 */
#include "services/CheckAppUp.h"

#include <chrono>

#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/services/Clock.h"
#include "platform/services/Device.h"
#include "platform/ui/Text.h"
#include "profile/AppInitInfo.h"
#include "services/AppUtil.h"
#include "services/HttpUtil.h"

namespace bv {
namespace {
constexpr std::string_view kTag = "UPDATE";
}

void CheckAppUp::Start() {
    ShowBricks();
    checkeIsNeedUp();
}

void CheckAppUp::Update() {
    // A request another reader already cleared still redraws the counter.
    if (!AppInitInfo::updateButton && drawnFor_ == AppInitInfo::updateButton.serial()) return;
    ShowBricks();
    AppInitInfo::updateButton = false;
}

// The request's callback holds a weak pointer to this flag. It does nothing when the flag is gone
// or false, so a late answer never reaches a destroyed component.
void CheckAppUp::OnDestroy() { *alive_ = false; }

void CheckAppUp::ShowBricks() {
    // Records which request this drawing covers, which lets Update notice a newer one by its
    // serial even after the flag was cleared elsewhere.
    drawnFor_ = AppInitInfo::updateButton.serial();
    if (textBrickNum) textBrickNum->text = std::to_string(AppInitInfo::bricks);
}

void CheckAppUp::checkeIsNeedUp() {
    if (AppUtil::ServiceHost().empty()) {
        Log::Info(kTag, "no web-service host set (webService.host); no update check");
        return;
    }
    PlayerPrefs& prefs = PlayerPrefs::Instance();
    if (prefs.HasKey(OldGetAppUpMsgTime)) {
        const std::string stored = prefs.GetString(OldGetAppUpMsgTime);
        if (const auto moment = Clock::Parse(stored)) {
            // Measured to the second: whole hours would round a check time 30
            // minutes ahead (the clock was set back) to 0 and block for 4.5 h.
            // A check time in the future counts as expired.
            const auto since = Clock::Now() - *moment;
            // The limit is 14400 seconds: after a check at 10:00:00, a start at 13:59:59 is still
            // held back and one at 14:00:00 asks again.
            if (since >= std::chrono::seconds{0} && since < std::chrono::hours{kHoursBetweenChecks}) {
                Log::Debug(kTag, "last check " + std::to_string(since.count()) + " s ago; not asking again yet");
                return;
            }
        } else {
            Clock::WholeHoursSince(stored);  // logs the unreadable text; it counts as long ago
        }
    }
    HttpUtil::Instance()->Request(AppUtil::GetApiUpdateAddress(),
                                  [this, alive = std::weak_ptr<bool>(alive_)](const std::string& text) {
                                      if (auto a = alive.lock(); a && *a) resultSucess(text);
                                  });
}

void CheckAppUp::resultSucess(const std::string& result) {
    std::string why;
    auto info = ParseAppUpdate(result, &why);
    if (!info) {
        Log::Warning(kTag, "update answer refused (" + why + "); the next start asks again");
        return;
    }
    const auto mine = AppUtil::VersionNumber(AppUtil::GetAppVer());
    const auto offered = AppUtil::VersionNumber(info->d.upd_ver);
    if (!mine || !offered) {
        Log::Warning(kTag, "update answer refused (version '" + info->d.upd_ver + "' or '" + AppUtil::GetAppVer() +
                               "' is not a number); the next start asks again");
        return;
    }
    // Kept even when no panel opens. From here on info->d is moved from, so the code below reads
    // appUpdateDetail instead.
    appUpdateDetail = std::move(info->d);
    if (*mine < *offered) {
        std::string message;
        for (const std::string& line : appUpdateDetail.upd_logs) message += line + "\n";
        if (textMessage) textMessage->text = message;
        if (textTitle) textTitle->text = "New version " + appUpdateDetail.upd_ver;
        if (panelUpdate) panelUpdate->SetActive(true);
    }
    // Stored only after an answer with two readable versions, whether or not it offers an update.
    // The refusals above return before this line, which is why the next start asks again.
    PlayerPrefs::Instance().SetString(OldGetAppUpMsgTime, Clock::NowText());
}

void CheckAppUp::close() {
    if (panelUpdate) panelUpdate->SetActive(false);
}

void CheckAppUp::DownLoad() {
    close();
    Device::OpenURL(appUpdateDetail.upd_url);
}

}  // namespace bv
