/*
 * Fills one promotion tile from the answer MoreAppController holds. Update asks ItemFor for the
 * entry that belongs to imageindex and, once that entry has a sprite, copies its texts and address
 * into the tile. isLoaded marks the tile as filled and isdone ends the polling one frame later.
 * ImageClick depends on the address Update stored, so a press before then does nothing.
 */
#include "services/AdsItem.h"

#include <cctype>

#include "platform/engine/GameObject.h"
#include "platform/render/Sprite.h"
#include "platform/services/Analytics.h"
#include "platform/services/Device.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "services/MoreAppController.h"

namespace bv {
namespace {

// Returns a pointer into the controller's answer, or null while that is not loaded, when the
// optional entry is absent or when the index is outside 0 to 3. Index 2 needs at least two small
// ads, because it reads small[1].
const MoreApp::AdsItemType2* ItemFor(int index) {
    const MoreAppController* c = MoreAppController::instance;
    if (!c || !c->isLoaded) return nullptr;
    const MoreApp::AdsInfo& info = c->adsinfo;
    switch (index) {
        case 0: return info.smart_more_app.big_ad ? &*info.smart_more_app.big_ad : nullptr;
        case 1:
        case 2: {
            const auto& small = info.smart_more_app.small_ad;
            return static_cast<std::size_t>(index - 1) < small.size() ? &small[static_cast<std::size_t>(index - 1)]
                                                                      : nullptr;
        }
        case 3: return info.more_app ? &*info.more_app : nullptr;
        default: return nullptr;
    }
}

}  // namespace

std::string AdsItem::TitleFor(const MoreApp::AdsItemType2& item) {
    if (!item.title.empty()) return item.title;
    // No title in the answer: the last word of the store address's package
    // id ("...id=com.maker.rocket_dash" reads "Rocket Dash").
    std::string_view url = item.storeUrl;
    if (const auto q = url.rfind('='); q != std::string_view::npos) url.remove_prefix(q + 1);
    if (const auto slash = url.find_last_of('/'); slash != std::string_view::npos) url.remove_prefix(slash + 1);
    if (const auto dot = url.rfind('.'); dot != std::string_view::npos) url.remove_prefix(dot + 1);
    std::string out;
    bool start = true;
    // Other punctuation is dropped, and at most 40 characters are read. An address ending in
    // "/my-game" has no '=' or '.' to cut at, so the slash cut leaves "my-game", which reads "My
    // Game".
    for (char ch : url.substr(0, 40)) {
        if (ch == '_' || ch == '-') {
            out += ' ';
            start = true;
            continue;
        }
        if (!std::isalnum(static_cast<unsigned char>(ch))) continue;
        out += start ? static_cast<char>(std::toupper(static_cast<unsigned char>(ch))) : ch;
        start = false;
    }
    return out;
}

void AdsItem::Update() {
    if (isdone) return;
    if (isLoaded) {
        if (Loading) Loading->SetActive(false);
        isdone = true;
        return;
    }
    const MoreApp::AdsItemType2* item = ItemFor(imageindex);
    // An entry without its sprite is left for a later frame, so picture, caption and address
    // appear together.
    if (!item || !item->sprite) return;
    if (AppImage) {
        AppImage->sprite = item->sprite.get();
        AppImage->color = Color::White();
    }
    AppStoreUrl = item->storeUrl;
    if (AppTitle) AppTitle->text = TitleFor(*item);
    if (AppDescription) AppDescription->text = item->description;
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
