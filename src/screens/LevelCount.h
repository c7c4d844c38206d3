#pragma once
// How many levels ship: the level texts "mapdata1", "mapdata2", … found in the
// level folder without a gap. The home map shows this many buttons; a stored
// "b" above it means every shipped level is won.
namespace bv {

int ShippedLevelCount();
// `level` kept inside 1 .. ShippedLevelCount() (1 when no level ships).
int PlayableLevel(int level);

}  // namespace bv
