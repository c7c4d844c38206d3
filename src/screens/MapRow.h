#pragma once
// One row of the home map: five level buttons. The scroll list reuses a few
// rows; each time one shows row index r it calls Show(r), which numbers the
// buttons so the path of levels snakes through the map: even rows run left
// to right (5r + 1 … 5r + 5), odd rows right to left (5r + 5 … 5r + 1).
// Buttons past the last shipped level are hidden.
#include <array>
#include <string_view>

#include "platform/engine/Behaviour.h"

namespace bv {

class SelectLevel;

class MapRow : public Behaviour {
public:
    static constexpr int kButtons = 5;
    std::array<SelectLevel*, kButtons> selectLevel{};

    // The level number of button `slot` (0..4, left to right) in row `row`.
    static constexpr int LevelAt(int row, int slot) {
        return row % 2 == 0 ? 5 * row + slot + 1 : 5 * row + 5 - slot;
    }
    // Rows needed for `levels` levels.
    static constexpr int RowsFor(int levels) { return levels <= 0 ? 0 : (levels + kButtons - 1) / kButtons; }

    void Show(int row);

    std::string_view TypeName() const override { return "MapRow"; }
};

static_assert(MapRow::LevelAt(0, 0) == 1 && MapRow::LevelAt(1, 0) == 10 && MapRow::LevelAt(2, 4) == 15);

}  // namespace bv
