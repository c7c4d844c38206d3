#pragma once
// Named sorting layers, drawn in this order (later on top).
#include <string_view>

namespace bv {

enum class SortingLayer : int { Default = 0, Board = 1, Balls = 2, Effects = 3, UIWorld = 4 };

// The layer called `name`; unknown names log and give Default.
SortingLayer SortingLayerFromName(std::string_view name);
std::string_view SortingLayerName(SortingLayer layer);

}  // namespace bv
