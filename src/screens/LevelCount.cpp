#include "screens/LevelCount.h"

#include <algorithm>
#include <string>

#include "platform/engine/Resources.h"

namespace bv {
namespace {

// Far above any shipped content; stops the count on a folder of stray files.
constexpr int kMaxLevels = 10000;

}  // namespace

int ShippedLevelCount() {
    int n = 0;
    while (n < kMaxLevels && Resources::HasText("mapdata" + std::to_string(n + 1))) ++n;
    return n;
}

int PlayableLevel(int level) { return std::clamp(level, 1, std::max(1, ShippedLevelCount())); }

}  // namespace bv
