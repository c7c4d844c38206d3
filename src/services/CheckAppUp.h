#pragma once
// The home screen's update check: at most once every 4 hours it asks the web
// service for the newest version, and when that is newer than this app it
// shows the update panel with the change notes. The same component keeps the
// home screen's brick counter current.
#include <memory>
#include <string>

#include "platform/engine/Behaviour.h"
#include "services/AppUpdateInfo.h"

namespace bv {

class GameObject;
class Text;

class CheckAppUp : public Behaviour {
public:
    static constexpr int kHoursBetweenChecks = 4;

    std::string OldGetAppUpMsgTime = "oldGetAppUpMsgTime";
    AppUpdateDetail appUpdateDetail;
    GameObject* panelUpdate = nullptr;
    Text* textMessage = nullptr;
    Text* textTitle = nullptr;
    Text* textBrickNum = nullptr;

    void checkeIsNeedUp();
    // The update-check answer handler.
    void resultSucess(const std::string& result);
    void close();
    void DownLoad();

    std::string_view TypeName() const override { return "CheckAppUp"; }

protected:
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    void ShowBricks();
    uint64_t drawnFor_ = 0;  // the profile refresh request last drawn
    // The answer may come after the home screen has gone: the handler checks this first.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace bv
