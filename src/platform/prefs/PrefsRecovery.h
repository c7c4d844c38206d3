#pragma once
// Moving an unreadable preferences file out of the way. The file is kept, never
// deleted, so whatever it still holds can be looked at later.
#include <filesystem>
#include <optional>

namespace bv {

// Renames `file` (file or folder) to "<file>.corrupt-<UTC yyyymmddThhmmssZ>", adding
// "-2", "-3", ... if that name is taken, and moves its "-wal" and "-shm" companions
// along so a stale journal can never be replayed into the fresh store. Returns the
// new name, or nullopt (logged) when the rename failed.
std::optional<std::filesystem::path> MovePrefsFileAside(const std::filesystem::path& file);

}  // namespace bv
