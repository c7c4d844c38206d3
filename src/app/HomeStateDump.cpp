/*
 * Reports what the home screen shows as JSON, read mostly from the live interface objects.
 * HomeStateJson is the way in: it checks the scene, then gathers the map, the sign-in panel and
 * the shop from one helper each. The map lists only buttons that are active, while the sign-in
 * panel and the shop are read even when hidden.
 */
#include "app/HomeStateDump.h"

#include <algorithm>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/engine/GameObject.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/SceneManager.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/RecyclingScrollList.h"
#include "scenes/SceneIndex.h"
#include "profile/AppInitInfo.h"
#include "screens/BuyBallControll.h"
#include "screens/DailyLoginControll.h"
#include "screens/SelectLevel.h"

namespace bv {
namespace {

// Collects in the runtime's object order, one component an object. The pointers are borrowed and
// hold only while those objects exist.
template <class T>
std::vector<T*> Live() {
    std::vector<T*> out;
    for (auto& go : Runtime::Get().objects())
        if (go->activeInHierarchy())
            if (T* c = go->GetComponent<T>()) out.push_back(c);
    return out;
}

nlohmann::json MapJson() {
    std::vector<SelectLevel*> buttons = Live<SelectLevel>();
    std::sort(buttons.begin(), buttons.end(), [](auto* a, auto* b) { return a->level < b->level; });
    // Starting from array() makes an empty map come out as [] and not null.
    nlohmann::json out = nlohmann::json::array();
    for (SelectLevel* b : buttons) {
        // A star is lit when it is shown and carries the button's starOn sprite. The null test
        // keeps an unset starOn from matching a star without a sprite.
        int lit = 0;
        for (Image* s : b->stars)
            if (s && s->gameObject().activeInHierarchy() && s->sprite && s->sprite == b->starOn) ++lit;
        out.push_back({{"level", b->level},
                       {"locked", b->imgLock && b->imgLock->gameObject().activeInHierarchy()},
                       {"stars", lit},
                       {"highlight", b->effect && b->effect->activeInHierarchy()}});
    }
    return out;
}

nlohmann::json SignInJson() {
    nlohmann::json j = {{"SignDays", AppInitInfo::SignDays}};
    // The panel may be closed, so inactive objects are searched too. Without it each field below
    // falls back to false, 0 or [].
    GameObject* root = GameObject::FindIncludingInactive("panelSignIn");
    const DailyLoginControll* p = root ? root->GetComponent<DailyLoginControll>() : nullptr;
    j["open"] = root && root->activeInHierarchy();
    j["started"] = p && p->started();
    j["whichDayLiang"] = p ? p->whichDayLiang : 0;
    // Days count from 1 and daySelect from 0, so day 3 is read from daySelect[2].
    nlohmann::json claimed = nlohmann::json::array();
    if (p)
        for (int day = 1; day <= DailyLoginControll::kDays; ++day)
            if (const Image* mark = p->daySelect[static_cast<size_t>(day - 1)]; mark && mark->gameObject().activeSelf())
                claimed.push_back(day);
    j["claimed"] = std::move(claimed);
    j["videoEnabled"] = p && p->started() && p->watchVideo && p->watchVideo->interactable;
    return j;
}

nlohmann::json ShopJson() {
    // Live is not used here because it would drop the items of a hidden shop.
    std::vector<BuyBallControll*> items;
    for (auto& go : Runtime::Get().objects())
        if (auto* item = go->GetComponent<BuyBallControll>()) items.push_back(item);
    std::sort(items.begin(), items.end(), [](auto* a, auto* b) { return a->whichBall < b->whichBall; });
    nlohmann::json out = nlohmann::json::array();
    for (BuyBallControll* item : items) {
        const std::string label = item->btnName ? item->btnName->text : "";
        // The state is derived from the button's label alone, so rewording "USING" or "USE"
        // changes it. Any other text, such as a price, means forSale; a missing or empty label
        // means unset.
        const char* state = label == "USING" ? "inUse" : label == "USE" ? "owned" : label.empty() ? "unset" : "forSale";
        out.push_back({{"skin", item->whichBall}, {"label", label}, {"state", state}});
    }
    return out;
}

}  // namespace

nlohmann::json HomeStateJson() {
    if (SceneManager::activeSceneIndex() != scenes::kHome) return nullptr;
    nlohmann::json j;
    j["levelUnlock"] = SelectLevel::levelUnlock;
    j["levelCount"] = SelectLevel::levelCount;
    j["map"] = MapJson();
    // With no active list the "mapScroll" key is left out altogether.
    if (auto lists = Live<RecyclingScrollList>(); !lists.empty())
        j["mapScroll"] = {{"position", lists.front()->contentPosition()}, {"max", lists.front()->maxPosition()},
                          {"copies", lists.front()->copies().size()}};
    j["signIn"] = SignInJson();
    j["shop"] = ShopJson();
    return j;
}

}  // namespace bv
