#pragma once
// Puts a renderer into a named sorting layer and an order within it when its
// object starts: rendererSort, or the renderer on the same object when empty.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/engine/Behaviour.h"

namespace bv {

class Renderer2D;

class SortLayer : public Behaviour {
public:
    std::string nameSortLayer = "Default";
    int32_t orderInLayer = 0;
    Renderer2D* rendererSort = nullptr;

    std::string_view TypeName() const override { return "SortLayer"; }

protected:
    void Start() override;
};

}  // namespace bv
