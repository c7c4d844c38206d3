/*
 * Numbers and shows a row's buttons each time the row is assigned an index.
 */
#include "screens/MapRow.h"

#include "platform/engine/GameObject.h"
#include "screens/SelectLevel.h"

namespace bv {

void MapRow::Show(int row) {
    for (int slot = 0; slot < kButtons; ++slot) {
        SelectLevel* b = selectLevel[static_cast<size_t>(slot)];
        if (!b) continue;
        const int level = LevelAt(row, slot);
        // A levelCount of 0 or less sets no limit. With 12 levels, row 2 shows 11 and 12 and hides
        // 13 to 15.
        const bool shipped = SelectLevel::levelCount <= 0 || level <= SelectLevel::levelCount;
        b->gameObject().SetActive(shipped);
        if (shipped) b->SetData(level);
    }
}

}  // namespace bv
