/*
 * Turns cell lists into level text and reads the board back from the live pools. Codes and numbers
 * are both written from the highest cell down and joined by a dot. Bricks and root height come
 * through PoolerManager::Instance; without one the results are an empty list and 0.
 */
#include "turn/TurnTestSupport.h"

#include <algorithm>

#include "actors/Item.h"
#include "actors/ObjectPooler.h"
#include "actors/PoolerManager.h"
#include "platform/engine/GameObject.h"
#include "scenes/SceneData.h"

namespace bv::test {
namespace {

std::string JoinFromLast(const std::vector<int>& list) {
    std::string out;
    // The test comes before the decrement, so the unsigned index stops at 0 without wrapping and
    // an empty list gives empty text: {1, 2, 3} becomes "3,2,1".
    for (size_t i = list.size(); i-- > 0;) {
        out += std::to_string(list[i]);
        if (i) out += ",";
    }
    return out;
}

}  // namespace

std::string LevelText(const std::vector<int>& codes, const std::vector<int>& numbers) {
    return JoinFromLast(codes) + "." + JoinFromLast(numbers);
}

std::vector<PlacedBrick> ActiveBricks() {
    std::vector<PlacedBrick> out;
    PoolerManager* pools = PoolerManager::Instance;
    if (!pools) return out;
    for (Transform* child : pools->transform().children()) {
        auto* pool = child->gameObject().GetComponent<ObjectPooler>();
        if (!pool) continue;
        for (GameObject* go : pool->PooledObjects) {
            // Pools also hold idle objects waiting for reuse, which are not on the board.
            if (!go->activeInHierarchy()) continue;
            if (auto* item = go->GetComponent<Item>())
                out.push_back({item->stt, item->value, go->transform().position().xy(), go});
        }
    }
    return out;
}

Vector2 GridPosition(int gridRow, int slot) {
    return {scene::kXstart - slot * scene::kColumnPitch, scene::kYstart + gridRow * scene::kRowPitch};
}

float RootY() {
    PoolerManager* pools = PoolerManager::Instance;
    return pools ? pools->transform().position().y : 0.0f;
}

}  // namespace bv::test
