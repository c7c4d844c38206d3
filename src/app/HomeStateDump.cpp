#include "app/HomeStateDump.h"

#include <algorithm>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/engine/GameObject.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/SceneManager.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/RecyclingScrollList.h"
#include "scenes/SceneIndex.h"
#include "screens/BuyBallControll.h"
#include "screens/SelectLevel.h"

namespace bv {
namespace {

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
    nlohmann::json out = nlohmann::json::array();
    for (SelectLevel* b : buttons) {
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

nlohmann::json ShopJson() {
    std::vector<BuyBallControll*> items;
    for (auto& go : Runtime::Get().objects())
        if (auto* item = go->GetComponent<BuyBallControll>()) items.push_back(item);
    std::sort(items.begin(), items.end(), [](auto* a, auto* b) { return a->whichBall < b->whichBall; });
    nlohmann::json out = nlohmann::json::array();
    for (BuyBallControll* item : items) {
        const std::string label = item->btnName ? item->btnName->text : "";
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
    if (auto lists = Live<RecyclingScrollList>(); !lists.empty())
        j["mapScroll"] = {{"position", lists.front()->contentPosition()}, {"max", lists.front()->maxPosition()},
                          {"copies", lists.front()->copies().size()}};
    j["shop"] = ShopJson();
    return j;
}

}  // namespace bv
