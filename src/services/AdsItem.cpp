/*
 * Fills one advert tile by polling. Update asks ItemFor for the tile's entry each frame and leaves
 * again until both the entry and its sprite are there. Taking the entry sets isLoaded, and the
 * following frame sets isdone, which ends the work. ImageClick uses the address that Update
 * copied.
 */
#include "services/AdsItem.h"

#include "platform/engine/GameObject.h"
#include "platform/render/Sprite.h"
#include "platform/services/Analytics.h"
#include "platform/services/Device.h"
#include "platform/ui/Image.h"
#include "services/MoreAppController.h"

namespace bv {
namespace {

// The result points into the controller's own adsinfo, so it is looked up afresh on each call and
// not kept.
const MoreApp::AdsItemType2* ItemFor(int index) {
    const MoreAppController* c = MoreAppController::instance;
    if (!c || !c->isLoaded) return nullptr;
    const MoreApp::AdsInfo& info = c->adsinfo;
    switch (index) {
        case 0: return info.smart_more_app.big_ad ? &*info.smart_more_app.big_ad : nullptr;
        case 1:
        case 2: {
            // Index 1 maps to small[0] and index 2 to small[1]; with a single small ad, index 2
            // gives null.
            const auto& small = info.smart_more_app.small_ad;
            return static_cast<std::size_t>(index - 1) < small.size() ? &small[static_cast<std::size_t>(index - 1)]
                                                                      : nullptr;
        }
        case 3: return info.more_app ? &*info.more_app : nullptr;
        default: return nullptr;
    }
}

}  // namespace

void AdsItem::Update() {
    if (isdone) return;
    if (isLoaded) {
        if (Loading) Loading->SetActive(false);
        isdone = true;
        return;
    }
    const MoreApp::AdsItemType2* item = ItemFor(imageindex);
    if (!item || !item->sprite) return;
    if (AppImage) {
        AppImage->sprite = item->sprite.get();
        AppImage->color = Color::White();
    }
    AppStoreUrl = item->storeUrl;
    if (download) download->SetActive(true);
    isLoaded = true;
}

void AdsItem::ImageClick() {
    if (AppStoreUrl.empty()) return;
    Device::OpenURL(AppStoreUrl);
    Analytics::Instance().LogEvent("click_more_app");
    Analytics::Instance().LogEvent("click_more_app", {{"app_link", AppStoreUrl}});
}

}  // namespace bv
