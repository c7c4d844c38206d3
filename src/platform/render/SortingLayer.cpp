/*
 * Converts between sorting layers and their names through one table, scanned in order both ways.
 * Unmatched input yields Default in either direction, but only the lookup by name logs it.
 */
#include "platform/render/SortingLayer.h"

#include <array>
#include <string>
#include <utility>

#include "platform/engine/Log.h"

namespace bv {
namespace {

// A new layer needs a row here and a larger array size, or its name resolves to Default.
constexpr std::array<std::pair<std::string_view, SortingLayer>, 5> kLayers{{
    {"Default", SortingLayer::Default},
    {"Board", SortingLayer::Board},
    {"Balls", SortingLayer::Balls},
    {"Effects", SortingLayer::Effects},
    {"UIWorld", SortingLayer::UIWorld},
}};

}  // namespace

SortingLayer SortingLayerFromName(std::string_view name) {
    for (const auto& [n, layer] : kLayers)
        if (n == name) return layer;
    Log::Warning("RENDER", "unknown sorting layer \"" + std::string(name) + "\", using Default");
    return SortingLayer::Default;
}

std::string_view SortingLayerName(SortingLayer layer) {
    for (const auto& [n, l] : kLayers)
        if (l == layer) return n;
    return "Default";
}

}  // namespace bv
