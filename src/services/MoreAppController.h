#pragma once
// The cross-promotion loader: once per run it posts the form "appId" to the
// cross-promotion endpoint ("moreApps.host", path
// /product/index.php/Global_advertise/get_android_ad), reads the answer into
// `adsinfo` and, half a second later, downloads the pictures. The panel
// (`SmartMoreApp`, four tiles) shows only once an answer has been read.
//
// The first live controller is `instance` and survives scene changes (with its
// panel); a later copy destroys itself when it wakes.
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Behaviour.h"
#include "platform/render/Picture.h"
#include "services/MoreApp.h"

namespace bv {

class AdsItem;
class GameObject;

class MoreAppController : public Behaviour {
public:
    static constexpr std::string_view kPath = "/product/index.php/Global_advertise/get_android_ad";
    static constexpr float kPictureDelay = 0.5f;

    static inline MoreAppController* instance = nullptr;
    static inline bool isShowing = false;

    GameObject* SmartMoreApp = nullptr;
    std::string AppID;
    MoreApp::AdsInfo adsinfo;
    std::vector<AdsItem*> adsItems;
    bool isLoaded = false;
    PictureLimits pictureLimits;

    // Only once an answer has been read: show the panel, "show_more_app".
    static void ShowSmartMoreApp();
    // Hide the panel and send "close_more_app" (also when it was not open).
    static void HideSmartMoreApp();
    // Starts every picture download at once: big ad, small ads in order, the featured app.
    void LoadSprite();
    // The endpoint address: https on the cross-promotion host.
    static std::string EndpointAddress();

    std::string_view TypeName() const override { return "MoreAppController"; }

protected:
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    void Load();
    void OnAnswer(const std::string& body);
    void LoadOne(MoreApp::AdsItemType1& item, std::string name);
    // Answers may outlive this object; their handlers check this first.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    // Pictures being checked (fully decoded) on a worker thread, so a download
    // never costs the game a frame; taken in by Update.
    struct Decoding {
        MoreApp::AdsItemType1* target = nullptr;
        std::string url;
        std::future<std::shared_ptr<const Sprite>> sprite;
        std::shared_ptr<std::string> why;
    };
    std::vector<Decoding> decoding_;
};

}  // namespace bv
