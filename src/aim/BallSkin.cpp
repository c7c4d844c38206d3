// The chosen ball skin on the play screen's ball markers; the balls
// themselves get it through their pool.
#include "actors/PoolerManager.h"
#include "board/PlayGameControll.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Resources.h"
#include "platform/render/SpriteRenderer.h"
#include "profile/AppInitInfo.h"

namespace bv {

void PlayGameControll::ChangeBallSkin() {
    const std::string_view path = PoolerManager::SkinPath(AppInitInfo::skin);
    if (path.empty()) return;  // not a skin: the markers stay as they are
    // A missing sprite is logged by the loader; keep the current look.
    if (const Sprite* sprite = Resources::LoadSprite(path)) SetSprite(sprite);
}

void PlayGameControll::SetSprite(const Sprite* sprite) {
    for (GameObject* marker : {ballImageStart, ballImageEnd, ballDim}) {
        if (!marker) continue;
        if (auto* renderer = marker->GetComponent<SpriteRenderer>()) renderer->sprite = sprite;
    }
}

}  // namespace bv
