/*
 * Copies the layer name and order to the renderer in Start() alone, so a later change to these
 * fields does not reach the renderer by itself.
 */
#include "screens/SortLayer.h"

#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/render/Renderer2D.h"

namespace bv {

void SortLayer::Start() {
    Renderer2D* r = rendererSort ? rendererSort : gameObject().GetComponent<Renderer2D>();
    if (!r) {
        Log::Warning("RENDER", "SortLayer on \"" + gameObject().name() + "\" finds no renderer; nothing sorted");
        return;
    }
    r->SetSortingLayer(nameSortLayer);  // an unknown name is logged and gives Default
    r->orderInLayer = orderInLayer;
}

}  // namespace bv
